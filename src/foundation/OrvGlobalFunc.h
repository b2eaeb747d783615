#pragma once

// The program's folders and files, the per-machine settings file, and small shared utilities.

#include <QString>

// Where the program keeps its files for the run, as chosen at start-up.
struct TBaseDirectoryChoice {
    QString Base;       // the chosen base directory with a trailing "/"; empty when none can be written
    QString Current;    // the current directory, tried first
    QString UserFolder; // the per-user data folder, tried when the current directory cannot be written

    bool Ok() const { return !Base.isEmpty(); }
    bool FellBack() const { return Ok() && Base != Current; }
};

class GlobalFunction
{
public:
    // Chooses the base directory for the rest of the run: the current directory when its assets
    // folders can be created and written there, else the per-user data folder (an installed copy
    // started from a system folder). When neither can be written nothing is chosen and the
    // result's Base is empty.
    static TBaseDirectoryChoice ChooseBaseDirectory();
    // The last choice; empty until ChooseBaseDirectory ran.
    static TBaseDirectoryChoice BaseDirectoryChoice();
    // Forgets the choice, so that the base is the current directory again (tests that move
    // between folders).
    static void ResetBaseDirectory();
    // The per-user data folder with a trailing "/": <generic data location>/Karvel
    // (~/.local/share/Karvel on Linux, %LOCALAPPDATA%/Karvel on Windows).
    static QString UserDataDirectory();

    // Creates <base>/assets and its image, doc, video, music and other folders when missing.
    static void CreateBaseDirectory();
    // The chosen base directory, or the current directory (absolute) when none was chosen, with a
    // trailing "/"; creates the folders first.
    static QString GetBaseDirectory();
    // Where the program keeps a file of that name: the assets sub-folder chosen by the extension
    // (compared in lower case). The name is appended as given.
    static QString LoadFile(const QString& fileName);

    // The settings file: <all-users data folder>/Orv/config_<program file name>.ini. The all-users
    // folder is %ProgramData% on Windows and $XDG_CONFIG_HOME (else ~/.config) elsewhere. Creates
    // the "Orv" folder.
    static QString SettingsFilePath();
    // Writes name=value into the section; the file is read and written on every call and replaced
    // only by a complete new copy. False when it could not be saved (the old file stays as it was).
    static bool SaveSettingString(const QString& section, const QString& name, const QString& value);
    // The value of `name` in `section`, or `defaultValue` when the file, section or key is absent or
    // the file cannot be read.
    static QString LoadSettingString(const QString& section, const QString& name,
                                     const QString& defaultValue);

    // 36 upper-case characters 8-4-4-4-12, no braces; empty when the system cannot make one.
    static QString GenerateGUID();
    // HMAC-SHA256 of the UTF-8 text under an empty key, 64 lower-case hex digits.
    static QString HashHMAC256(const QString& text);
    // Base64 of the UTF-8 bytes, in lines of 76 characters separated by CR LF.
    static QString EncodeBase64(const QString& text);
    static QString DecodeBase64(const QString& text);
    // 1..3999 as a Roman numeral; "Invalid input" otherwise.
    static QString ConvertToRoman(int number);
    // `number` left-padded with "0" to `length`; empty when it is longer than `length`.
    static QString CreateNumber(const QString& number, int length);
    // Replaces every occurrence of `from` (ignoring letter case); trims `source` first when asked.
    static QString ReplaceStr(const QString& source, const QString& from, const QString& with, bool goTrim);
};
