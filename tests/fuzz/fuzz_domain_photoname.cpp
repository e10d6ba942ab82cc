// Photo file names: whatever a person's fields hold, the photo file is one name directly
// inside the photo folder (never a sub-folder, "." or "..", never outside the folder).
#include "UAllConfig.h"
#include "UEmployee.h"
#include "UProgramDir.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir program;
    static int nameType = -1;
    static QString folder;
    if (nameType < 0)
        SetProgramDirForTest(program.path());
    if (size < 1)
        return 0;

    // The first byte chooses which field names the file (the options screen's choice).
    const int type = data[0] % 5;
    if (type != nameType) {
        REmpPhotoDir dir = Config().EmpPhotoDir();
        dir.SaveType = 1;
        dir.FileNameType = std::uint8_t(type);
        dir.FileDir = QStringLiteral("Photo");
        Config().SetEmpPhotoDir(dir);
        nameType = type;
        folder = QDir::cleanPath(program.path() + QStringLiteral("/Photo"));
    }

    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    REmployee emp;
    emp.EmployeeID = 7;
    emp.EmployeeCode = value;
    emp.EmployeeName = value;
    emp.CardNo = value;
    emp.PersonCode = value;

    const QString name = TAllEmployee::PhotoFileName(emp);
    Check(!name.isEmpty()); // a stored person always has a photo file name
    Check(name.startsWith(folder + QLatin1Char('/')));
    const QString part = name.mid(folder.size() + 1);
    Check(!part.isEmpty() && !part.contains(QLatin1Char('/')) && !part.contains(QChar(0)));
    Check(part != QLatin1String(".") && part != QLatin1String(".."));
    Check(QDir::cleanPath(name) == name);
    return 0;
}
