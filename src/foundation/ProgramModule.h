#pragma once

// A part of the program built as a library of its own and loaded when it is first needed (the HTTP
// module, the printer transports), so that the libraries under it are not loaded while the
// program starts. A module exports one extern "C" function, `const T* entry(int interfaceVersion)`,
// that returns null when the caller was built against another version of T.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

struct TModuleKind {
    QString Title;     // what messages call it: "HTTP module"
    QString FileName;  // "libkarvel_http.so"
    QString BuiltFile; // where this build made it
    const char* EntryPoint = nullptr;
    int InterfaceVersion = 0;
};

class TProgramModule
{
public:
    // Where the program looks for a module, in order: beside the program, in ../lib/karvel from
    // the program's folder (an installed copy), then where this build made it.
    static QStringList DefaultFiles(const TModuleKind& kind);

    // Loads the first of `files` that exists. Never raises: when that fails, or none exists,
    // Interface() is null and Error() says why, for the user.
    template <typename TInterface>
    static TProgramModule Load(const TModuleKind& kind, const QStringList& files)
    {
        TProgramModule module = Resolve(kind, files);
        if (module.FEntry) {
            using TEntry = const TInterface* (*)(int);
            module.FInterface = reinterpret_cast<TEntry>(module.FEntry)(kind.InterfaceVersion);
            if (!module.FInterface)
                module.FError = ForeignError(kind, module.FFile);
        }
        return module;
    }

    template <typename TInterface> const TInterface* Interface() const
    {
        return static_cast<const TInterface*>(FInterface);
    }
    QString Error() const { return FError; }
    // The file loaded (or that failed to load); empty when none was found.
    QString File() const { return FFile; }

    // Writes the outcome of a load to the debug log.
    void Log(const TModuleKind& kind) const;

private:
    static TProgramModule Resolve(const TModuleKind& kind, const QStringList& files);
    static QString ForeignError(const TModuleKind& kind, const QString& file);

    QFunctionPointer FEntry = nullptr;
    const void* FInterface = nullptr;
    QString FError;
    QString FFile;
};

// One module as the program reaches it: `TSelf` names it (a static Kind()) and says what it hands
// out; this finds, loads and keeps it.
template <typename TSelf, typename TInterface> class TModuleHandle
{
public:
    // Where the program looks for the module (TProgramModule::DefaultFiles).
    static QStringList DefaultFiles() { return TProgramModule::DefaultFiles(TSelf::Kind()); }

    // Loads the first of `files` that exists. Never raises: when that fails, or none exists,
    // there is no interface and Error() says why, for the user.
    static TSelf Load(const QStringList& files)
    {
        TSelf self;
        self.FModule = TProgramModule::Load<TInterface>(TSelf::Kind(), files);
        return self;
    }

    // The program's module, loaded from DefaultFiles() by the first caller, on whatever thread
    // that is; every later call gets the same outcome.
    static const TSelf& Shared()
    {
        static const TSelf shared = [] {
            TSelf self = Load(DefaultFiles());
            self.FModule.Log(TSelf::Kind());
            return self;
        }();
        return shared;
    }

    QString Error() const { return FModule.Error(); }
    // The file loaded (or that failed to load); empty when none was found.
    QString File() const { return FModule.File(); }

protected:
    const TInterface* Interface() const { return FModule.template Interface<TInterface>(); }

private:
    TProgramModule FModule;
};
