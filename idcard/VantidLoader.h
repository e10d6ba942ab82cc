// Installs the reader SDK and photo decoder that the library carries into a private directory
// and loads them.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

#include "VantidSdk.h"

namespace vantid {

struct RSdk {
    TSdtOpenPort OpenPort = nullptr;
    TSdtClosePort ClosePort = nullptr;
    TSdtGetSAMStatus GetSAMStatus = nullptr;
    TSdtGetSAMID GetSAMID = nullptr;
    TSdtGetSAMIDToStr GetSAMIDToStr = nullptr;
    TSdtStartFindIDCard StartFindIDCard = nullptr;
    TSdtSelectIDCard SelectIDCard = nullptr;
    TSdtReadBaseMsg ReadBaseMsg = nullptr;
    TSdtReadBaseFPMsg ReadBaseFPMsg = nullptr;
    TSdtReadNewAppMsg ReadNewAppMsg = nullptr;
    TGetBmp GetBmp = nullptr;
};

struct REmbeddedFile {
    const char *name; // file name in the private directory
    const unsigned char *begin;
    const unsigned char *end;
};

// Owns the private directory (mode 0700, under $TMPDIR or /tmp) and the loaded libraries for the
// life of the process or until this library is unloaded.
class TVantidLoader {
public:
    TVantidLoader(const REmbeddedFile &sdk, const REmbeddedFile &decoder);
    ~TVantidLoader();
    TVantidLoader(const TVantidLoader &) = delete;
    TVantidLoader &operator=(const TVantidLoader &) = delete;

    bool Installed() const { return FInstalled; }
    const RSdk &Sdk() const { return FSdk; }
    // The private directory, also home of the temporary photo files; empty when none was made.
    const std::string &Dir() const { return FDir; }

private:
    void *Install(const REmbeddedFile &file);
    void RemoveDir();

    bool FInstalled = false;
    RSdk FSdk;
    std::string FDir;
    pid_t FOwner = 0;
    void *FSdkHandle = nullptr;
    void *FDecoderHandle = nullptr;
};

} // namespace vantid
