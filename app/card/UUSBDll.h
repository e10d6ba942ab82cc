#pragma once
// The encoder library's exports as the program binds them at load time, with the buffer
// sizes of each command in the types so no call can pass a short buffer.

#include "Encodra.h"

#include <QtGlobal>
#include <array>

using TUSBBlock = std::array<quint8, 16>;
using TUSBSector = std::array<quint8, 48>;
using TUSBSerial = std::array<quint8, 4>;
using TUSBPassword = std::array<quint8, 6>;

namespace USBDll {

inline bool FindDevice()
{
    return ::FindTheDevice() != 0;
}
inline quint8 ReadSerial(TUSBSerial &serial)
{
    return ::ReadCardSNR(serial.data());
}
inline quint8 RegisterMainCard(int sector, const TUSBPassword &pass)
{
    return ::MainCardReg(sector, pass.data());
}
inline quint8 CancelMainCard()
{
    return ::MainCardCan();
}
inline quint8 Authorise()
{
    return ::ReaderAuth();
}
inline quint8 Deauthorise()
{
    return ::ReaderReAuth();
}
inline quint8 RegisterCard()
{
    return ::CardRegister();
}
inline quint8 CancelCard()
{
    return ::CardCancell();
}
inline quint8 WriteBlock(int sector, int block, const TUSBBlock &data)
{
    return ::WriteRegCardBlock(sector, block, data.data(), int(data.size()));
}
inline quint8 ReadBlock(int sector, int block, TUSBBlock &data)
{
    return ::ReadRegCardBlock(sector, block, data.data());
}
inline quint8 WriteSector(int sector, const TUSBSector &data)
{
    return ::WriteRegCardSetion(sector, data.data(), int(data.size()));
}
inline quint8 ReadSector(int sector, TUSBSector &data)
{
    return ::ReadRegCardSetion(sector, data.data());
}

} // namespace USBDll
