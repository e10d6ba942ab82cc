/*
 * Opens a library with dlopen, keeps its handle for symbol lookup and closes it when destroyed.
 */
#include "UReaderLibrary.h"

#include <QFile>

#include <dlfcn.h>

TReaderLibrary::~TReaderLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

bool TReaderLibrary::Load(const QString &fileName)
{
    FFileName = fileName;
    // Once a library is loaded, a later call only records the new name and returns true without
    // opening that file.
    if (FHandle)
        return true;
    // RTLD_LOCAL keeps two makers' libraries with equal symbol names apart.
    FHandle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char *why = dlerror();
        FError = why ? QString::fromLocal8Bit(why) : fileName;
    }
    return FHandle != nullptr;
}

void *TReaderLibrary::Resolve(const char *name) const
{
    return FHandle ? dlsym(FHandle, name) : nullptr;
}
