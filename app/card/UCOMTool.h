#pragma once
// Card value forms: BCD bytes, two-digit years, big-endian 16/24-bit numbers, card numbers.

#include <QString>
#include <QtGlobal>

class TCOMTool {
public:
    // 59 -> 0x59. From 100 up there is no BCD form; the result is simply the formula in 8 bits.
    static quint8 Int2BCD(quint8 sr) { return quint8(((sr / 10) << 4) + (sr % 10)); }
    // A nibble above 9 is not rejected: 0x1F gives 25.
    static int BCDToInt(quint8 sr) { return (sr >> 4) * 10 + (sr & 15); }

    static void Put16(quint8 *p, int v)
    {
        p[0] = quint8(v >> 8);
        p[1] = quint8(v);
    }
    static int Get16(const quint8 *p) { return p[0] * 256 + p[1]; }
    // The 24 low bits of v, high byte first.
    static void Put24(quint8 *p, int v)
    {
        p[0] = quint8(v >> 16);
        p[1] = quint8(v >> 8);
        p[2] = quint8(v);
    }
    static int Get24(const quint8 *p) { return p[0] * 65536 + p[1] * 256 + p[2]; }

    // The card number is serial bytes 0..2, byte 0 least significant; byte 3 is not used.
    static int CardNoFromSerial(const quint8 *serial)
    {
        return serial[0] + serial[1] * 256 + serial[2] * 65536;
    }

    // Whether the card read from the encoder is the one whose number a person holds as text
    // (trimmed, decimal, empty meaning 0). Text that is no number matches no card.
    static bool CardNoMatches(int cardno, const QString &personCardNo);
};
