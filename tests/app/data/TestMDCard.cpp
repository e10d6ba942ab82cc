// The card data module on every engine: persons, soft deletion and reuse, checks, photos.

#include "DbTestEnv.h"

using TMDCardTest = TDbTest;

namespace {

// Builds a local date and time; hours, minutes and seconds default to 0, giving midnight.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Fills every field of a person with a value that can be checked after the round trip. The person
// code ends with the last four characters of code, so "E001" gives "11010519800229E001" and each
// code gives its own person code. The birthday 29 February 1980 is a leap day.
REmpData Person(const QString &code, const QString &name = QStringLiteral("张三"))
{
    REmpData d;
    REmployee &e = d.Emp;
    e.EmployeeCode = code;
    e.EmployeeName = name;
    e.CardNo = QStringLiteral("1234567");
    e.EmpEnable = true;
    e.Sex = true;
    e.Birthday = At(1980, 2, 29);
    e.PersonCode = QStringLiteral("11010519800229") + code.right(4);
    e.Home = QStringLiteral("北京市 'Room' 5%");
    e.Phone = QStringLiteral("010-1234");
    e.Email = QStringLiteral("a@b.c");
    e.Car = QStringLiteral("京A");
    e.Note1 = QStringLiteral("n1");
    e.note2 = QStringLiteral("n2");
    e.note3 = QStringLiteral("n3");
    e.note4 = QStringLiteral("n4");
    e.JobID = 3;
    e.DeptID = 4;
    e.RegDate = At(2024, 1, 2, 3, 4, 5);
    e.AccessID = 1;
    e.AcsData.EndDate = At(2034, 1, 2, 3, 4, 5);
    e.TimeStamp = At(2024, 1, 2, 3, 4, 6);
    return d;
}

// Byte i is seed + 7·i, cut to eight bits. Because 7 is odd, any 256 bytes in a row take all 256
// values, zero included; for seed 1, byte 2 is 15. The first two bytes are then set to 0xFF 0xD8,
// the start-of-image marker of a JPEG.
QByteArray Jpeg(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(seed + i * 7);
    b[0] = static_cast<char>(0xFF);
    b[1] = static_cast<char>(0xD8);
    return b;
}

} // namespace

TEST_P(TMDCardTest, AddStoresTheInsertColumnsAndReturnsTheKey)
{
    REmpData a = Person(QStringLiteral("E001"));
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    REmpData b = Person(QStringLiteral("E002"), QStringLiteral("O'Brien \"Bob\" 100%"));
    ASSERT_EQ(MDCard().AddEmployee(b), RSI_M_OK);
    EXPECT_GT(a.Emp.EmployeeID, 0);
    // On a fresh table, two inserts in a row get keys one apart.
    EXPECT_EQ(b.Emp.EmployeeID, a.Emp.EmployeeID + 1);

    TDataSetPtr one = MDCard().GetEmployeeDataSetOne(b.Emp.EmployeeID);
    ASSERT_TRUE(one);
    ASSERT_TRUE(one->Next());
    EXPECT_EQ(one->String(one->FieldIndex(QStringLiteral("EmployeeName"))),
              QStringLiteral("O'Brien \"Bob\" 100%"));
    EXPECT_EQ(one->String(one->FieldIndex(QStringLiteral("Home"))), QStringLiteral("北京市 'Room' 5%"));
    EXPECT_EQ(one->DateTime(one->FieldIndex(QStringLiteral("Birthday"))), At(1980, 2, 29));
    EXPECT_EQ(one->DateTime(one->FieldIndex(QStringLiteral("EndDate"))), At(2034, 1, 2, 3, 4, 5));
    EXPECT_EQ(one->Int(one->FieldIndex(QStringLiteral("JobID"))), 3);
    EXPECT_TRUE(one->Bool(one->FieldIndex(QStringLiteral("Sex"))));
    EXPECT_FALSE(one->Bool(one->FieldIndex(QStringLiteral("Deleted"))));
    // Card number, PIN and access string are not written by an insert.
    EXPECT_NE(one->String(one->FieldIndex(QStringLiteral("CardNo"))), QStringLiteral("1234567"));
    // 7395 is the PIN that a full edit writes, as the next test shows.
    EXPECT_NE(one->Int(one->FieldIndex(QStringLiteral("PIN"))), 7395);
    EXPECT_TRUE(one->IsNull(one->FieldIndex(QStringLiteral("Photo"))));
}

TEST_P(TMDCardTest, FullEditWritesItsColumnsAndPin7395AndKeepsTheRest)
{
    REmpData a = Person(QStringLiteral("E001"));
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    // These two columns are set directly in SQL, so the test can check that a full edit leaves
    // them alone.
    Sql(QStringLiteral("update TEmployee set AcsString = 'ACS', Note5 = 'five' where EmployeeID = :id"),
        {{QStringLiteral("id"), a.Emp.EmployeeID}});
    a.Emp.EmployeeName = QStringLiteral("李四");
    a.Emp.CardNo = QStringLiteral("7654321");
    a.Emp.JobID = 99; // insert-only column
    a.Emp.isBlackCard = true;
    a.Emp.AcsData.EndDate = At(2030, 12, 31, 23, 59, 59);
    ASSERT_EQ(MDCard().EditEmployee(a), RSI_M_OK);

    QSqlQuery q = Sql(
        QStringLiteral("select EmployeeName, CardNo, PIN, JobID, isBlackCard, EndDate, AcsString, Note5 "
                       "from TEmployee where EmployeeID = :id"),
        {{QStringLiteral("id"), a.Emp.EmployeeID}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("李四"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("7654321"));
    EXPECT_EQ(q.value(2).toInt(), 7395);
    // JobID keeps its inserted value, 3, even though the record now holds 99.
    EXPECT_EQ(q.value(3).toInt(), 3);
    EXPECT_TRUE(q.value(4).toBool());
    EXPECT_EQ(DateTimeFromVariant(q.value(5)), At(2030, 12, 31, 23, 59, 59));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("ACS"));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("five"));

    REmpData missing = a;
    missing.Emp.EmployeeID = 4242;
    // For a key with no row the three edit calls return -1, while deletion returns RSI_M_NotExist.
    EXPECT_EQ(MDCard().EditEmployee(missing), -1);
    EXPECT_EQ(MDCard().EditEmpCardAcs(missing, false), -1);
    EXPECT_EQ(MDCard().EditEmpBlack(missing, true), -1);
    EXPECT_EQ(MDCard().DelEmployee(missing), RSI_M_NotExist);
}

TEST_P(TMDCardTest, DeletionBlanksTheRowAndTheNextPersonTakesItOver)
{
    REmpData a = Person(QStringLiteral("E001"));
    REmpData b = Person(QStringLiteral("E002"));
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    ASSERT_EQ(MDCard().AddEmployee(b), RSI_M_OK);
    ASSERT_EQ(MDCard().EditEmployee(a), RSI_M_OK); // card number 1234567 now stored
    a.Emp.AcsString = QStringLiteral("OLDACS");
    ASSERT_EQ(MDCard().EditEmpCardAcs(a, false), RSI_M_OK);
    ASSERT_EQ(MDCard().EditEmployeePhoto(a.Emp.EmployeeID, Jpeg(300, 1)), RSI_M_OK);
    // Both persons get one row in each related table, so the test can show that deletion removes
    // only the deleted person's rows.
    for (const QString &table :
         {QStringLiteral("TEvent"), QStringLiteral("TKQInfo"), QStringLiteral("TKQRecess")}) {
        Sql(QStringLiteral("insert into ") + table + QStringLiteral(" (EmployeeID) values (:id)"),
            {{QStringLiteral("id"), a.Emp.EmployeeID}});
        Sql(QStringLiteral("insert into ") + table + QStringLiteral(" (EmployeeID) values (:id)"),
            {{QStringLiteral("id"), b.Emp.EmployeeID}});
    }

    EXPECT_TRUE(MDCard().CheckCode(0, QStringLiteral("E001")));
    ASSERT_EQ(MDCard().DelEmployee(a), RSI_M_OK);
    // The row is kept and marked Deleted, with card number "0" and empty code and person code, so
    // that these values no longer block anyone.
    QSqlQuery q
        = Sql(QStringLiteral(
                  "select Deleted, CardNo, EmployeeCode, PersonCode from TEmployee where EmployeeID = :id"),
              {{QStringLiteral("id"), a.Emp.EmployeeID}});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toBool());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("0"));
    EXPECT_EQ(q.value(2).toString(), QString());
    EXPECT_EQ(q.value(3).toString(), QString());
    for (const QString &table :
         {QStringLiteral("TEvent"), QStringLiteral("TKQInfo"), QStringLiteral("TKQRecess")}) {
        EXPECT_EQ(Count(table + QStringLiteral(" where EmployeeID = :id"),
                        {{QStringLiteral("id"), a.Emp.EmployeeID}}),
                  0);
        EXPECT_EQ(Count(table + QStringLiteral(" where EmployeeID = :id"),
                        {{QStringLiteral("id"), b.Emp.EmployeeID}}),
                  1);
    }
    // The values are free again at once.
    EXPECT_FALSE(MDCard().CheckCode(0, QStringLiteral("E001")));
    EXPECT_FALSE(MDCard().CheckCard(0, QStringLiteral("1234567")));

    REmpData c = Person(QStringLiteral("E003"), QStringLiteral("王五"));
    c.Emp.JobID = 77;
    ASSERT_EQ(MDCard().AddEmployee(c), RSI_M_OK);
    // The new person takes over the deleted row and gets its key rather than a new one.
    EXPECT_EQ(c.Emp.EmployeeID, a.Emp.EmployeeID);
    TDataSetPtr one = MDCard().GetEmployeeDataSetOne(c.Emp.EmployeeID);
    ASSERT_TRUE(one && one->Next());
    EXPECT_EQ(one->String(one->FieldIndex(QStringLiteral("EmployeeName"))), QStringLiteral("王五"));
    EXPECT_FALSE(one->Bool(one->FieldIndex(QStringLiteral("Deleted"))));
    EXPECT_EQ(one->Int(one->FieldIndex(QStringLiteral("PIN"))), 7395);
    // The new holder inherits nothing personal of the deleted one: no photo, no permission.
    EXPECT_EQ(one->Int(one->FieldIndex(QStringLiteral("JobID"))), 77);
    EXPECT_TRUE(one->IsNull(one->FieldIndex(QStringLiteral("AcsString"))));
    EXPECT_TRUE(one->IsNull(one->FieldIndex(QStringLiteral("Photo"))));
    // The reused row adds no row to the table, so it still holds two.
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 2);

    // No deleted row left: a new row.
    REmpData d = Person(QStringLiteral("E004"));
    ASSERT_EQ(MDCard().AddEmployee(d), RSI_M_OK);
    // The next insert gets the key after the highest one, b's key plus one.
    EXPECT_EQ(d.Emp.EmployeeID, b.Emp.EmployeeID + 1);
}

// A new person may come with card number and access string, on a new row and on a reused
// one; within a group a row this workstation deleted is found again.
TEST_P(TMDCardTest, AddingWithCardAndAccessAndReuseWithinAGroup)
{
    // Reads the stored card number and access string as "CardNo/AcsString"; an empty string means
    // no row.
    const auto stored = [&](int id) {
        QSqlQuery q = Sql(QStringLiteral("select CardNo, AcsString from TEmployee where EmployeeID = :id"),
                          {{QStringLiteral("id"), id}});
        return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QString();
    };
    REmpData a = Person(QStringLiteral("E001"));
    a.Emp.AcsString = QStringLiteral("ACS-A");
    ASSERT_TRUE(DataSystem().BeginBatch().ok());
    // A true second argument makes the insert write the card number and access string as well.
    // This call runs inside a batch opened with BeginBatch, and the following calls stay in it
    // until CommitBatch.
    ASSERT_EQ(MDCard().AddEmployee(a, true), RSI_M_OK); // no free row: a new one
    EXPECT_EQ(stored(a.Emp.EmployeeID), QStringLiteral("1234567/ACS-A"));
    ASSERT_EQ(MDCard().DelEmployee(a), RSI_M_OK);
    REmpData b = Person(QStringLiteral("E002"));
    b.Emp.CardNo = QStringLiteral("7654321");
    b.Emp.AcsString = QStringLiteral("ACS-B");
    ASSERT_EQ(MDCard().AddEmployee(b, true), RSI_M_OK);
    // The row deleted earlier in the same batch is found again and reused before the commit.
    EXPECT_EQ(b.Emp.EmployeeID, a.Emp.EmployeeID);
    ASSERT_TRUE(DataSystem().CommitBatch().ok());
    EXPECT_EQ(stored(b.Emp.EmployeeID), QStringLiteral("7654321/ACS-B"));

    REmpData c = Person(QStringLiteral("E003"));
    c.Emp.CardNo = QStringLiteral("7654321");
    // A card number already held by b is refused with RSI_M_Exist, and no row is added.
    EXPECT_EQ(MDCard().AddEmployee(c, true), RSI_M_Exist);
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), 1);
}

TEST_P(TMDCardTest, ChecksIgnoreDeletedRowsAndThePersonItself)
{
    REmpData a = Person(QStringLiteral("E'01"));
    a.Emp.PersonCode = QStringLiteral("110105198002290011");
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    // The edit is needed because the insert does not store the card number that CheckCard looks
    // for.
    ASSERT_EQ(MDCard().EditEmployee(a), RSI_M_OK);
    const int id = a.Emp.EmployeeID;
    // Each check returns true only when another, undeleted person holds the value. The person's
    // own key and values nobody holds both give false.
    struct RCase {
        const char *what;
        bool (TMDCard::*check)(int, const QString &);
        QString value;
    } cases[] = {{"code", &TMDCard::CheckCode, QStringLiteral("E'01")},
                 {"card", &TMDCard::CheckCard, QStringLiteral("1234567")},
                 {"person code", &TMDCard::CheckNO, QStringLiteral("110105198002290011")}};
    for (const RCase &c : cases) {
        EXPECT_FALSE((MDCard().*c.check)(id, c.value)) << c.what << ": own value";
        EXPECT_TRUE((MDCard().*c.check)(0, c.value)) << c.what << ": new person";
        EXPECT_TRUE((MDCard().*c.check)(id + 1, c.value)) << c.what << ": another person";
        EXPECT_FALSE((MDCard().*c.check)(0, c.value + QLatin1Char('x'))) << c.what << ": free value";
    }
    // A card number that is not a number matches no one and counts as free.
    EXPECT_FALSE(MDCard().CheckCard(0, QStringLiteral("not a number")));
}

TEST_P(TMDCardTest, CardAccessAndBlacklistEdits)
{
    REmpData a = Person(QStringLiteral("E001"));
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    ASSERT_EQ(MDCard().EditEmployee(a), RSI_M_OK);
    a.Emp.CardNo = QStringLiteral("999");
    a.Emp.AccessID = -1;
    a.Emp.AcsString = QString(264, QLatin1Char('F'));
    a.Emp.AcsData.EndDate = At(2031, 12, 31, 23, 59, 58);
    a.Emp.TimeStamp = At(2025, 1, 1, 8, 0, 0);
    ASSERT_EQ(MDCard().EditEmpCardAcs(a, true), RSI_M_OK); // several cards: number kept
    QSqlQuery q = Sql(
        QStringLiteral(
            "select CardNo, ACCESSID, AcsString, EndDate, TimeStamp from TEmployee where EmployeeID = :id"),
        {{QStringLiteral("id"), a.Emp.EmployeeID}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1234567"));
    // AccessID -1 is stored exactly as given.
    EXPECT_EQ(q.value(1).toInt(), -1);
    EXPECT_EQ(q.value(2).toString(), QString(264, QLatin1Char('F')));
    EXPECT_EQ(DateTimeFromVariant(q.value(3)), At(2031, 12, 31, 23, 59, 58));
    EXPECT_EQ(DateTimeFromVariant(q.value(4)), At(2025, 1, 1, 8, 0, 0));
    // Ends the open select before the next edit writes to the same row.
    q.finish();
    // With false the new card number, 999, replaces the stored one.
    ASSERT_EQ(MDCard().EditEmpCardAcs(a, false), RSI_M_OK);
    EXPECT_EQ(SqlValue(QStringLiteral("select CardNo from TEmployee where EmployeeID = :id"),
                       {{QStringLiteral("id"), a.Emp.EmployeeID}})
                  .toString(),
              QStringLiteral("999"));

    ASSERT_EQ(MDCard().EditEmpBlack(a, true), RSI_M_OK);
    EXPECT_TRUE(SqlValue(QStringLiteral("select isBlackCard from TEmployee where EmployeeID = :id"),
                         {{QStringLiteral("id"), a.Emp.EmployeeID}})
                    .toBool());
    ASSERT_EQ(MDCard().EditEmpBlack(a, false), RSI_M_OK);
    EXPECT_FALSE(SqlValue(QStringLiteral("select isBlackCard from TEmployee where EmployeeID = :id"),
                          {{QStringLiteral("id"), a.Emp.EmployeeID}})
                     .toBool());
}

TEST_P(TMDCardTest, PhotosAreStoredAsRawBytes)
{
    REmpData a = Person(QStringLiteral("E001"));
    ASSERT_EQ(MDCard().AddEmployee(a), RSI_M_OK);
    const QByteArray photo = Jpeg(20 * 1024, 5); // holds every byte value, zeros included
    ASSERT_EQ(MDCard().EditEmployeePhoto(a.Emp.EmployeeID, photo), RSI_M_OK);
    TDataSetPtr one = MDCard().GetEmployeeDataSetOne(a.Emp.EmployeeID);
    ASSERT_TRUE(one && one->Next());
    // The field is found under its lower-case name too.
    EXPECT_EQ(one->Bytes(one->FieldIndex(QStringLiteral("photo"))), photo);
    // Releases the data set before the next write.
    one.reset();
    EXPECT_EQ(MDCard().EditEmployeePhoto(a.Emp.EmployeeID + 100, photo), RSI_M_NotExist);
    // An empty byte array stores NULL, not a zero-length value.
    ASSERT_EQ(MDCard().EditEmployeePhoto(a.Emp.EmployeeID, QByteArray()), RSI_M_OK);
    one = MDCard().GetEmployeeDataSetOne(a.Emp.EmployeeID);
    ASSERT_TRUE(one && one->Next());
    EXPECT_TRUE(one->IsNull(one->FieldIndex(QStringLiteral("Photo"))));
}

TEST_P(TMDCardTest, PersonListsComeInKeyOrderWithTheRegistryColumns)
{
    REmpData deleted;
    for (int i = 0; i < 5; ++i) {
        REmpData p = Person(QStringLiteral("E%1").arg(i));
        ASSERT_EQ(MDCard().AddEmployee(p), RSI_M_OK);
        if (i == 2)
            deleted = p;
    }
    ASSERT_EQ(MDCard().DelEmployee(deleted), RSI_M_OK);
    // Every row, the deleted one included, gets the same photo, so each row of the list with
    // photos can be checked against it.
    Sql(QStringLiteral("update TEmployee set Photo = :p"), {{QStringLiteral("p"), Jpeg(100, 2)}});

    // Without photos the list has exactly the columns of ListColumns and no Photo. It includes
    // deleted persons and comes in ascending key order.
    TDataSetPtr list = MDCard().GetEmpDataSet(false);
    ASSERT_TRUE(list);
    const QStringList columns = TMDCard::ListColumns().split(QStringLiteral(", "));
    EXPECT_EQ(list->FieldCount(), columns.size());
    for (const QString &c : columns)
        EXPECT_GE(list->FieldIndex(c), 0) << c.toStdString();
    EXPECT_EQ(list->FieldIndex(QStringLiteral("Photo")), -1);
    EXPECT_GE(list->FieldIndex(QStringLiteral("ACCESSID")), 0);
    QList<int> ids;
    const int id = list->FieldIndex(QStringLiteral("EmployeeID"));
    while (list->Next())
        ids << list->Int(id);
    EXPECT_TRUE(list->Error().isEmpty());
    EXPECT_EQ(ids.size(), 5); // deleted persons included
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // With photos the list also carries Photo, and it holds the same rows in the same order as the
    // list without photos.
    TDataSetPtr all = MDCard().GetEmpDataSet(true);
    ASSERT_TRUE(all);
    const int photo = all->FieldIndex(QStringLiteral("Photo"));
    ASSERT_GE(photo, 0);
    QList<int> allIds;
    while (all->Next()) {
        allIds << all->Int(all->FieldIndex(QStringLiteral("employeeid")));
        EXPECT_EQ(all->Bytes(photo), Jpeg(100, 2));
    }
    EXPECT_EQ(allIds, ids);
}

LUMORA_DB_ENGINES(TMDCardTest);
