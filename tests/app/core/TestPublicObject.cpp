/*
 * Tests the shared PublicObject: the input checks, the texts for result codes, and the shared
 * texts and questions. Every failure is shown as an Error message through the Messages seam, which
 * the fixture's recorder captures; Errors() returns those texts in order. Result code texts come
 * from the message file of the current language.
 */
#include "UPublicObject.h"

#include "mock/RecordedMessages.h"
#include "mock/TempProgramDir.h"

#include <gtest/gtest.h>

namespace {

// The temporary program folder and the recorder must exist before PublicObject is used, so they
// are declared above FObj.
class PublicObjectTest : public ::testing::Test {
protected:
    // Collects the recorded texts in order and fails the test if any of them is not an error.
    QStringList Errors() const
    {
        QStringList texts;
        for (const RRecordedMessage &m : FMessages.Records) {
            EXPECT_EQ(m.kind, RRecordedMessage::Error);
            texts.append(m.text);
        }
        return texts;
    }

    TTempProgramDir FDir;
    TRecordedMessages FMessages;
    // Members are initialized in declaration order, so FDir and FMessages are ready when this
    // runs.
    TPublicObject &FObj = PublicObject();
};

// Each check returns whether the input passes, and only a failing check adds a message.
TEST_F(PublicObjectTest, InputChecksShowTheirMessagesOnlyOnFailure)
{
    // CheckStrIsNill returns true when the text is empty, and that is the failing case that
    // reports.
    EXPECT_FALSE(FObj.CheckStrIsNill(u"x"_qs, u"名称不能为空"_qs));
    EXPECT_TRUE(FObj.CheckStrIsNill(QString(), u"名称不能为空"_qs));

    // Only digits count as numeric; "9223372036854775807" is the 64-bit maximum and still passes.
    EXPECT_TRUE(FObj.VarIsNumeric(u"0"_qs, u"地址"_qs));
    EXPECT_TRUE(FObj.VarIsNumeric(u"9223372036854775807"_qs, u"地址"_qs));
    EXPECT_FALSE(FObj.VarIsNumeric(u"-1"_qs, u"地址"_qs));
    EXPECT_FALSE(FObj.VarIsNumeric(u"1a"_qs, u"地址"_qs));

    // With a limit, 255 passes and 256 fails with a message naming the limit.
    EXPECT_TRUE(FObj.VarIsNumeric(u"255"_qs, u"地址"_qs, 255));
    EXPECT_FALSE(FObj.VarIsNumeric(u"256"_qs, u"地址"_qs, 255));

    // VarSLong needs exactly 6 characters here, so 5 fails.
    EXPECT_TRUE(FObj.VarSLong(6, u"123456"_qs, u"密码"_qs));
    EXPECT_FALSE(FObj.VarSLong(6, u"12345"_qs, u"密码"_qs));

    const QDateTime a(QDate(2024, 1, 1), QTime(8, 0));
    // CheckTime passes when the start is not after the end; equal times pass.
    EXPECT_TRUE(FObj.CheckTime(a, a));
    EXPECT_FALSE(FObj.CheckTime(a.addSecs(1), a));

    // Six failures in order: the empty text, "-1", "1a", 256, the 5-character text and the
    // reversed times.
    EXPECT_EQ(Errors(),
              (QStringList {u"名称不能为空"_qs, u"地址 必须是数字!"_qs, u"地址 必须是数字!"_qs,
                            u"地址 必须是数字，且小于255"_qs, u"密码 的长度不正确，必须为 6"_qs,
                            u"时间范围错误!"_qs}));
}

// DoTRSI returns true only for RSI_M_OK. Every other code shows its text as an error and returns
// false.
TEST_F(PublicObjectTest, DoTRSIShowsTheTextOfEveryFailureCode)
{
    const char *const texts[] = {
        "没有找到该操作对象！",
        "没有操作的权限！",
        "数据不存在！已经被删除或修改了！",
        "数据库错误！",
        "有相同的数据存在！请检查重新输入！",
        "登录用户错误",
        "密码错误！",
        "操作发生其它错误！请检查软件日志！",
    };
    // Success shows nothing.
    EXPECT_TRUE(FObj.DoTRSI(RSI_M_OK));
    EXPECT_TRUE(FMessages.Records.isEmpty());
    QStringList expected;
    // The codes run from RSI_M_Notfind to RSI_M_Other and index texts by code minus one, so
    // RSI_M_Notfind is 1.
    for (int code = RSI_M_Notfind; code <= RSI_M_Other; ++code) {
        EXPECT_FALSE(FObj.DoTRSI(code));
        expected.append(QString::fromUtf8(texts[code - 1]));
    }
    // 0x80 is dropped by masking to the low 7 bits, so this shows the same text as RSI_M_Exist.
    EXPECT_FALSE(FObj.DoTRSI(0x80 | RSI_M_Exist)); // only the low 7 bits count
    expected.append(QString::fromUtf8(texts[RSI_M_Exist - 1]));
    EXPECT_EQ(Errors(), expected);

    // The texts come from the message file: a translation wins, the key is RSI_STR + code.
    FMessages.Clear();
    // The default text for code 4 was written to Quillon.ini under RSI_STR4.
    EXPECT_EQ(TIniFile(FDir.File(u"icLanguage/Language0/Quillon.ini"_qs))
                  .ReadString(u"Quillon"_qs, u"RSI_STR4"_qs, {}),
              u"数据库错误！"_qs);
}

// Shared texts come from the language layer. IsReadDelete asks through the seam and returns the
// answer.
TEST_F(PublicObjectTest, SharedTextsAndQuestions)
{
    EXPECT_EQ(FObj.Sex(0), u"男"_qs);
    EXPECT_EQ(FObj.Sex(1), u"女"_qs);
    EXPECT_EQ(FObj.AllStr(), u"全部"_qs);
    // One entry per card type, in type order 0 to 2.
    EXPECT_EQ(FObj.CardLevels(), (QStringList {u"普通卡"_qs, u"通卡"_qs, u"无有效期"_qs}));
    // One queued yes; the second question falls back to no.
    FMessages.QueueAnswer(true);
    EXPECT_TRUE(FObj.IsReadDelete(u"删除?"_qs));
    EXPECT_FALSE(FObj.IsReadDelete(u"删除?"_qs));
    EXPECT_EQ(FMessages.Records.size(), 2);
}

// Without a queued answer, a recorder gives DefaultAnswer. Once it is destroyed, Messages() no
// longer reaches it, and questions answer no.
TEST(MessagesTest, DefaultAnswersNoAndTheRecorderUninstallsItself)
{
    TTempProgramDir dir;
    {
        TRecordedMessages recorder;
        // No answer is queued, so this default decides the question below.
        recorder.DefaultAnswer = true;
        EXPECT_TRUE(Messages().Ask(u"?"_qs));
    }
    // The recorder went out of scope at the brace above.
    EXPECT_FALSE(Messages().Ask(u"?"_qs));
    // Info with no recorder installed must simply return.
    Messages().Info(u"printed on stderr"_qs);
}

} // namespace
