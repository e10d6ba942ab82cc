// Stand-in of the kind-0 maker's library (Syn_* functions): finds a reader on port 1, fills
// the 547-byte record in GBK and leaves the photo as photo.bmp beside itself.
#include "ReaderStandin.h"

#include "UIDCardData.h"

#include <iconv.h>

namespace {

// Syn_FindReader reports this port, and Syn_OpenPort accepts no other.
constexpr int ReaderPort = 1;
// Syn_OpenPort sets this flag and Syn_ClosePort clears it. While it is false, every card call
// returns -1.
bool gOpen = false;

// The UTF-8 text in GBK, cut or NUL-padded to the field.
void Put(char *field, std::size_t size, const std::string &utf8)
{
    // Zeroing first keeps the field NUL-padded, and leaves it empty if the converter cannot be
    // opened.
    std::memset(field, 0, size);
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    std::string in = utf8;
    char *src = in.data();
    char *dst = field;
    std::size_t inLeft = in.size();
    std::size_t outLeft = size;
    // outLeft limits the output to the field, so longer text is cut where the field ends. A field
    // filled exactly has no terminating NUL.
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
}

} // namespace

STANDIN_EXPORT int Syn_FindReader(void)
{
    // LoadScenario always seeds reader=0, so the fallback of 1 applies only when the file gives
    // reader with an empty value.
    return standin::Number(standin::LoadScenario(), "reader", 1) ? ReaderPort : 0;
}

STANDIN_EXPORT int Syn_OpenPort(int port)
{
    if (port != ReaderPort || !standin::Number(standin::LoadScenario(), "reader", 1))
        return -1;
    gOpen = true;
    // Resetting the counter makes card_after count from this opening of the port.
    standin::Tries() = 0;
    return 0;
}

STANDIN_EXPORT int Syn_ClosePort(int)
{
    gOpen = false;
    return 0;
}

STANDIN_EXPORT int Syn_SetMaxRFByte(int, unsigned char, int)
{
    return gOpen ? 0 : -1;
}

STANDIN_EXPORT int Syn_StartFindIDCard(int, unsigned char *, int)
{
    return gOpen ? 0 : -1;
}

STANDIN_EXPORT int Syn_SelectIDCard(int, unsigned char *, int)
{
    return gOpen ? 0 : -1;
}

STANDIN_EXPORT int Syn_ReadMsg(int port, int, TIDCardData *data)
{
    const standin::TScenario s = standin::LoadScenario();
    // CardThere comes last, so a call that fails on a closed port, a wrong port or a null record
    // does not use up a try.
    if (!gOpen || port != ReaderPort || !data || !standin::CardThere(s))
        return -1;
    Put(data->name, sizeof data->name, standin::Value(s, "name"));
    Put(data->sex, sizeof data->sex, standin::Value(s, "gender"));
    Put(data->nation, sizeof data->nation, standin::Value(s, "nation"));
    Put(data->born, sizeof data->born, standin::Value(s, "birth"));
    Put(data->address, sizeof data->address, standin::Value(s, "address"));
    Put(data->IDcardno, sizeof data->IDcardno, standin::Value(s, "id"));
    Put(data->grantdept, sizeof data->grantdept, standin::Value(s, "organ"));
    Put(data->UserLifeBegin, sizeof data->UserLifeBegin, standin::Value(s, "begin"));
    Put(data->UserLifeEnd, sizeof data->UserLifeEnd, standin::Value(s, "end"));
    Put(data->reserved, sizeof data->reserved, "");
    const std::string photo = standin::OwnFolder() + "photo.bmp";
    // The result is ignored. With photo=none the old file is removed, yet the record still names
    // it.
    standin::WritePhoto(s, photo);
    Put(data->PhotoFileName, sizeof data->PhotoFileName, photo);
    return 0;
}
