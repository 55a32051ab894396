#pragma once
// The string table by number. English is built into the program (the files
// language/en_us/*.txt compiled in as Qt resources under :/language/en_us/);
// a language pack adds language/<pack>/*.txt found next to the executable or,
// failing that, in ./language/ relative to the current directory. A number
// missing from the pack falls back to English.
//
// File format: UTF-8, one string per line "NUMBER<TAB>TEXT", escapes \n \t \\ (backslash)
// in TEXT, lines starting with '#' are comments, blank lines are ignored.

#include <QHash>
#include <QString>
#include <QStringList>

#include <shared_mutex>

namespace platform::ui {

using StringMap = QHash<quint32, QString>;

// Parses one string file into `out`. Bad lines are skipped and described in
// `errors` as "<source>:<line>: <reason>"; returns the number of strings read.
int parseStringFile(const QByteArray &data, StringMap &out, QStringList *errors = nullptr,
                    const QString &source = QStringLiteral("<data>"));

// Reads every *.txt of a folder (sorted by name) into `out`; false when the
// folder does not exist. Errors as above, one entry per bad line or file.
bool loadStringFolder(const QString &folder, StringMap &out, QStringList *errors = nullptr);

class StringTable {
public:
    // The process-wide table. Reading is thread-safe; loading is for the UI thread.
    static StringTable &instance();

    // Loads the built-in English from :/language/en_us (done on first use anyway).
    void loadBuiltIn();
    // Adds English strings from a folder (tests and tools that lack the resources).
    void addEnglishFolder(const QString &folder);
    // Loads language/<pack>/ from the search folders; false (and English stays)
    // when no folder holds the pack. An empty pack or "en_us" unloads the pack.
    bool loadPack(const QString &pack);
    void unloadPack();
    QString pack() const;
    // The folder the current pack came from (empty when none).
    QString packFolder() const;
    // Problems met while loading (bad lines, unreadable files), for the log.
    QStringList loadErrors() const;

    // Folders searched for language/<pack>/, in order. Default: the
    // executable's folder, then the current directory.
    void setSearchRoots(const QStringList &roots);
    QStringList searchRoots() const;

    // The text of a number: the pack's, else English, else empty.
    QString text(quint32 id) const;
    QString english(quint32 id) const;
    bool contains(quint32 id) const;
    bool packContains(quint32 id) const;

    // Test hook: forget everything (built-in English is loaded again on next use).
    void reset();

private:
    StringTable() = default;
    void ensureBuiltIn() const;

    mutable std::shared_mutex mutex_;
    mutable bool builtInLoaded_ = false;
    mutable StringMap english_;
    StringMap pack_;
    QString packName_;
    QString packFolder_;
    mutable QStringList errors_;
    QStringList roots_;
    bool rootsSet_ = false;
};

// Shorthand for StringTable::instance().text(id).
QString loadString(quint32 id);
// The text with its '&' mnemonics and any "\t..." shortcut part removed.
QString plainText(const QString &text);

} // namespace platform::ui
