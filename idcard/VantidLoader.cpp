/*
 * Unpacks two embedded shared libraries into a fresh private temporary directory, loads them with
 * dlopen and resolves their entry points into an RSdk table. The constructor does this in order.
 * It sets FInstalled only when the directory, both libraries and all eleven symbols are in place;
 * any earlier failure leaves Installed() false. The destructor empties the table, closes each
 * opened handle and deletes the directory, but only in the process that created it.
 */
#include "VantidLoader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantid {

namespace {

bool WriteAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

template<class T> bool Resolve(void *handle, const char *name, T &function)
{
    // A null from dlsym counts as a missing symbol and stops the constructor's chain of lookups.
    function = reinterpret_cast<T>(dlsym(handle, name));
    return function != nullptr;
}

std::string TempRoot()
{
    // TMPDIR is used only when it is absolute. If it is relative or unset, the root is /tmp.
    const char *tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

} // namespace

TVantidLoader::TVantidLoader(const REmbeddedFile &sdk, const REmbeddedFile &decoder)
{
    std::string pattern = TempRoot();
    // Trailing slashes are trimmed, so "/var/tmp//" becomes "/var/tmp/vantid-XXXXXX". A bare "/"
    // stays as it is and gives "//vantid-XXXXXX".
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += "/vantid-XXXXXX";
    // mkdtemp fills in the six X characters and creates the directory with mode 0700. On failure
    // FDir stays empty and Installed() stays false.
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    FDir = pattern;
    // RemoveDir compares against this pid.
    FOwner = getpid();

    FSdkHandle = Install(sdk);
    // Both installs run even if the first fails, so each created file is later removed with the
    // directory.
    FDecoderHandle = Install(decoder);
    if (FSdkHandle == nullptr || FDecoderHandle == nullptr)
        return;
    RSdk s;
    const bool all = Resolve(FSdkHandle, "SDT_OpenPort", s.OpenPort)
        && Resolve(FSdkHandle, "SDT_ClosePort", s.ClosePort)
        && Resolve(FSdkHandle, "SDT_GetSAMStatus", s.GetSAMStatus)
        && Resolve(FSdkHandle, "SDT_GetSAMID", s.GetSAMID)
        && Resolve(FSdkHandle, "SDT_GetSAMIDToStr", s.GetSAMIDToStr)
        && Resolve(FSdkHandle, "SDT_StartFindIDCard", s.StartFindIDCard)
        && Resolve(FSdkHandle, "SDT_SelectIDCard", s.SelectIDCard)
        && Resolve(FSdkHandle, "SDT_ReadBaseMsg", s.ReadBaseMsg)
        && Resolve(FSdkHandle, "SDT_ReadBaseFPMsg", s.ReadBaseFPMsg)
        && Resolve(FSdkHandle, "SDT_ReadNewAppMsg", s.ReadNewAppMsg)
        && Resolve(FDecoderHandle, "GetBmp", s.GetBmp);
    if (!all)
        return;
    FSdk = s;
    FInstalled = true;
}

TVantidLoader::~TVantidLoader()
{
    FInstalled = false;
    FSdk = RSdk {};
    if (FSdkHandle != nullptr)
        dlclose(FSdkHandle);
    if (FDecoderHandle != nullptr)
        dlclose(FDecoderHandle);
    RemoveDir();
}

void *TVantidLoader::Install(const REmbeddedFile &file)
{
    const std::size_t size = static_cast<std::size_t>(file.end - file.begin);
    // An empty embedded image is refused before any file is made.
    if (size == 0)
        return nullptr;
    const std::string path = FDir + "/" + file.name;
    // With O_EXCL and O_NOFOLLOW the open succeeds only if the file is newly created and is not a
    // symbolic link.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return nullptr;
    const bool written = WriteAll(fd, file.begin, size);
    if (close(fd) != 0 || !written)
        return nullptr;
    // RTLD_NOW binds every symbol at load time, so a missing dependency fails here rather than at
    // the first call. RTLD_LOCAL keeps the library's symbols out of the global scope.
    if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;

    // The temporary folder may forbid running code (noexec): load from an anonymous file instead.
    const int memfd = memfd_create(file.name, MFD_CLOEXEC);
    if (memfd < 0)
        return nullptr;
    void *handle = nullptr;
    if (WriteAll(memfd, file.begin, size)) {
        // dlopen reaches the anonymous file through its /proc path. Closing the descriptor
        // afterwards does not unload the library.
        const std::string fdPath = "/proc/self/fd/" + std::to_string(memfd);
        handle = dlopen(fdPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    close(memfd);
    return handle;
}

void TVantidLoader::RemoveDir()
{
    // A forked child that exits normally runs this too: the directory is still its parent's.
    if (FDir.empty() || getpid() != FOwner)
        return;
    // Only this process writes here (mode 0700): the two libraries and the photo files.
    if (DIR *dir = opendir(FDir.c_str())) {
        // unlinkat with flag 0 removes files only, resolved relative to the open directory.
        const int dirFd = dirfd(dir);
        while (const dirent *entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(dirFd, entry->d_name, 0);
        }
        closedir(dir);
    }
    rmdir(FDir.c_str());
    // Clearing FDir makes a second call do nothing.
    FDir.clear();
}

} // namespace vantid
