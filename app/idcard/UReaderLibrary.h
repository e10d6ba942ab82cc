#pragma once
// A reader maker's shared library loaded at run time (dlopen), closed with the object.

#include <QString>

class TReaderLibrary {
public:
    TReaderLibrary() = default;
    ~TReaderLibrary();
    TReaderLibrary(const TReaderLibrary &) = delete;
    TReaderLibrary &operator=(const TReaderLibrary &) = delete;

    // Loads the file (a full path; no search path is used). False when it cannot be loaded;
    // ErrorString() then tells why.
    bool Load(const QString &fileName);
    bool Loaded() const { return FHandle != nullptr; }
    // The entry point by name, or nullptr.
    void *Resolve(const char *name) const;
    // Resolves into a typed function pointer; false when the name is missing.
    template<class F> bool Resolve(const char *name, F &entry) const
    {
        entry = reinterpret_cast<F>(Resolve(name));
        return entry != nullptr;
    }
    const QString &FileName() const { return FFileName; }
    const QString &ErrorString() const { return FError; }

private:
    void *FHandle = nullptr;
    QString FFileName;
    QString FError;
};
