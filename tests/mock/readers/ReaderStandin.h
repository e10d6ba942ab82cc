// Shared by the stand-ins of the reader makers' libraries (kinds 0 and 1): the scenario, the
// card's texts and a photo file.
//
// Control channel: the environment variable IDREADER_STANDIN_SCENARIO names a UTF-8 file of
// key=value lines, read again on every call. Without the variable, or with a missing file,
// no reader is attached. Keys (all optional):
//   reader=1            0: no reader attached (the port does not open)
//   card_after=0        tries before the card is there (-1: never a card)
//   name= gender= nation= birth= address= id= organ= begin= end=
//                       the card's texts, as the library hands them out
//   photo=portrait      portrait | none (no file) | broken (a file that is no picture)
//   text=full           kind 1: full | short (wz.txt cut after 20 characters) | missing
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "ScenarioFile.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {

using ::TScenario;


inline TScenario LoadScenario()
{
    TScenario s = {{"reader", "0"}};
    ReadScenarioFile(std::getenv("IDREADER_STANDIN_SCENARIO"), s);
    return s;
}

inline std::string Value(const TScenario &s, const char *key, const char *fallback = "")
{
    const auto it = s.find(key);
    return it == s.end() ? fallback : it->second;
}

inline int Number(const TScenario &s, const char *key, int fallback)
{
    const auto it = s.find(key);
    return it == s.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
}

// The folder this library was loaded from, with a trailing '/': the makers' libraries
// leave their files beside themselves.
inline std::string OwnFolder()
{
    Dl_info info {};
    static int anchor;
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return "./";
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

inline void PutLe(std::vector<unsigned char> &out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A 102 x 126 head-and-shoulders picture as a 24-bit BMP: a plain background (the colour at
// column 5, row 3), a face and a collar.
inline std::vector<unsigned char> PortraitBmp()
{
    const int w = 102, h = 126, stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, 54 + stride * h, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, w, 4);
    PutLe(out, h, 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, stride * h, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int row = h - 1; row >= 0; --row) { // bottom-up
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = row - 50;
            unsigned char r = 0xE8, g = 0xF0, b = 0xFF; // background
            if (dx * dx * 4 + dy * dy * 2 < 1600) {
                r = 0xF0, g = 0xC8, b = 0xA8; // face
            } else if (row > 92 && dx * dx < (row - 80) * (row - 80) * 2) {
                r = 0x30, g = 0x40, b = 0x70; // clothes
            }
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (int pad = w * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

// Writes the scenario's photo to the path; false when the scenario has none.
inline bool WritePhoto(const TScenario &s, const std::string &path)
{
    std::remove(path.c_str());
    const std::string kind = Value(s, "photo", "portrait");
    if (kind == "none")
        return false;
    std::vector<unsigned char> bytes
        = kind == "broken" ? std::vector<unsigned char>(100, 0x5A) : PortraitBmp();
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}

// Counts the tries of the card since the port was opened; the card is there from try
// card_after on.
inline int &Tries()
{
    static int tries = 0;
    return tries;
}

inline bool CardThere(const TScenario &s)
{
    const int after = Number(s, "card_after", 0);
    return after >= 0 && Tries()++ >= after;
}

} // namespace standin
