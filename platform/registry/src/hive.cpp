/*
 * Keeps a tree of settings in memory and merges its changes into a text file. Reads walk the tree
 * under mutex_, while edits go through record(), which changes the tree and appends the same
 * change to pending_. save() takes a lock file, reads the file again, replays pending_ on it,
 * adopts the result as the new tree and replaces the file by rename. load() must come first if
 * stored values are to be seen; it also decides whether the hive is read-only, which makes save()
 * refuse.
 */
#include "platform/registry/hive.h"
#include "platform/registry/key.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <unistd.h>

namespace platform::registry {

namespace fs = std::filesystem;

ValueType typeOf(const Value &value)
{
    // Works because ValueType lists its members in the same order as the alternatives of Value: a
    // string has index 2, and String is 2. Change both together.
    return static_cast<ValueType>(value.index());
}

// One edit, in a form that can be applied again to another tree. name and value stay empty for the
// kinds that do not use them.
struct Hive::Change {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    std::string path;
    std::string name;
    Value value;
};

namespace {

// Returns null at the first missing part and creates nothing. A path that splits into no parts
// gives the root.
Key *walk(Key &root, const std::string &path)
{
    Key *key = &root;
    for (const auto &part : splitPath(path))
        if (!(key = key->child(part)))
            return nullptr;
    return key;
}

Key &walkOrCreate(Key &root, const std::string &path)
{
    Key *key = &root;
    for (const auto &part : splitPath(path))
        key = &key->childOrCreate(part);
    return *key;
}

// The root has no parent to be removed from, so a path without parts is refused.
bool deleteAt(Key &root, const std::string &path)
{
    auto parts = splitPath(path);
    if (parts.empty())
        return false;
    const std::string last = parts.back();
    parts.pop_back();
    Key *parent = &root;
    for (const auto &part : parts)
        if (!(parent = parent->child(part)))
            return false;
    return parent->removeChild(last);
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readFile(const fs::path &file, std::string &text, std::string &error)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist counts as Missing. The difference matters when saving:
        // Missing lets the whole tree be written, while Failed stops the save so that an existing
        // file is not replaced.
        if (errno == ENOENT)
            return ReadResult::Missing;
        error = std::strerror(errno);
        return ReadResult::Failed;
    }
    text.clear();
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves a damaged file out of the way so the next save cannot overwrite it.
bool keepAside(const fs::path &file, fs::path &aside)
{
    // The suffix is added to the full file name, so the file stays in its directory and the rename
    // does not cross file systems.
    aside = file;
    aside += ".damaged-" + timestamp();
    std::error_code ec;
    fs::rename(file, aside, ec);
    return !ec;
}

// Locks a separate file beside the hive, because saving replaces the hive file itself and a lock
// on the old one would no longer keep others out. The constructor waits until the lock is free.
// The lock file is left behind on purpose: deleting it could let two processes lock two different
// files of the same name.
class LockFile {
public:
    explicit LockFile(const fs::path &file)
    {
        fs::path lock = file;
        lock += ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockFile()
    {
        if (fd_ >= 0)
            ::close(fd_); // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool writeAtomically(const fs::path &file, const std::string &text, std::string &error)
{
    fs::path tmp = file;
    // The temporary file sits next to the target because rename is atomic just within one file
    // system. The process id keeps two processes from sharing it.
    tmp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        // write may take less than it was given, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot flush " + tmp.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // The contents were flushed before this point, so after a crash the name leads to either the
    // complete old file or the complete new one.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // Flushing the directory makes the rename itself last through a power loss. It is done as an
    // extra: the new file is already in place, so a failure here is not reported.
    const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Used both for live edits and for the replay in writeMerged(), so the two give the same result.
// Targets that are gone are tolerated, since another process may have deleted them.
void apply(Key &root, const Hive::Change &c)
{
    switch (c.kind) {
    case Hive::Change::CreateKey: walkOrCreate(root, c.path); break;
    case Hive::Change::DeleteKey: deleteAt(root, c.path); break;
    // Creates the path again if another process has deleted the key in the meantime.
    case Hive::Change::SetValue: walkOrCreate(root, c.path).set(c.name, c.value); break;
    case Hive::Change::DeleteValue:
        // Uses walk, so that deleting a value does not create its key.
        if (Key *k = walk(root, c.path))
            k->remove(c.name);
        break;
    }
}

} // namespace

Hive::Hive(fs::path file)
    : file_(std::move(file)), root_(std::make_unique<Key>())
{
}

// Defined here because Key and Change are incomplete types in the header. Unsaved changes are
// dropped, not written.
Hive::~Hive() = default;

LoadStatus Hive::load()
{
    std::lock_guard lock(mutex_);
    // Everything is reset first, so the early returns below leave an empty tree, and reads then
    // give the callers' fallbacks.
    root_ = std::make_unique<Key>();
    pending_.clear();
    readOnly_ = false;
    error_.clear();

    std::string text, reason;
    switch (readFile(file_, text, reason)) {
    case ReadResult::Missing: return LoadStatus::NoFile;
    case ReadResult::Failed:
        readOnly_ = true;
        error_ = "cannot read " + file_.string() + ": " + reason;
        std::cerr << "settings: " << error_ << "; using defaults and leaving the file untouched\n";
        return LoadStatus::Unreadable;
    case ReadResult::Ok: break;
    }
    // Parsing goes into a separate tree, so a file that breaks off halfway leaves no half-read
    // settings behind.
    auto parsed = std::make_unique<Key>();
    if (parseTree(text, *parsed, reason)) {
        root_ = std::move(parsed);
        return LoadStatus::Loaded;
    }
    fs::path aside;
    // Once the damaged file has been moved, the hive stays writable and the next save creates a
    // new one. If the move fails, read-only mode protects the file.
    if (keepAside(file_, aside)) {
        error_ = file_.string() + " is damaged (" + reason + "); it was kept as " + aside.string();
        std::cerr << "settings: " << error_ << "; using defaults\n";
    } else {
        readOnly_ = true;
        error_ = file_.string() + " is damaged (" + reason + ") and could not be moved aside";
        std::cerr << "settings: " << error_ << "; using defaults and leaving the file untouched\n";
    }
    return LoadStatus::Damaged;
}

bool Hive::save()
{
    std::lock_guard lock(mutex_);
    if (readOnly_) {
        error_ = file_.string() + " could not be read when loaded; not overwriting it";
        return false;
    }
    std::error_code ec;
    if (!file_.parent_path().empty())
        fs::create_directories(file_.parent_path(), ec);
    return writeMerged();
}

bool Hive::writeMerged()
{
    // Expects mutex_ to be held by save(). The file lock spans both the reading and the writing: a
    // save by another process in between would otherwise be lost.
    LockFile lock(file_);
    if (!lock.held()) {
        error_ = "cannot lock " + file_.string() + ": " + std::strerror(errno);
        return false;
    }
    // Start from what is on disk now, so another process's saves survive.
    std::string text, reason;
    auto base = std::make_unique<Key>();
    bool replay = true;
    switch (readFile(file_, text, reason)) {
    case ReadResult::Failed:
        error_ = "cannot read " + file_.string() + " before saving: " + reason;
        return false;
    case ReadResult::Missing:
        // Nothing to merge with: write everything we hold.
        replay = false;
        break;
    case ReadResult::Ok:
        if (!parseTree(text, *base, reason)) {
            fs::path aside;
            if (!keepAside(file_, aside)) {
                error_ = file_.string() + " is damaged (" + reason + ") and could not be moved aside";
                return false;
            }
            std::cerr << "settings: " << file_.string() << " was damaged (" << reason
                      << "); it was kept as " << aside.string() << '\n';
            replay = false;
        }
        break;
    }
    // Example: both processes loaded A=1 and B=1, the other one saved B=3, and this one set A=2.
    // Replaying just A=2 on the file gives A=2 and B=3. If both changed the same value, the later
    // save wins.
    if (replay) {
        for (const auto &change : pending_)
            apply(*base, change);
    } else {
        // With no usable file, the changes alone would lose the values loaded earlier, so the
        // complete tree is written.
        base = std::move(root_);
    }
    // The merged tree becomes the current one, so later reads also see what other processes had
    // saved.
    std::swap(root_, base);
    pending_.clear();

    if (!writeAtomically(file_, formatTree(*root_), error_))
        return false;
    error_.clear();
    return true;
}

// The caller must hold mutex_. The change is applied before it is moved into pending_, since it is
// empty afterwards.
void Hive::record(Change change)
{
    apply(*root_, change);
    pending_.push_back(std::move(change));
}

std::string Hive::serialize() const
{
    std::lock_guard lock(mutex_);
    // Shows the tree as this object holds it, unsaved changes included and without merging the
    // file.
    return formatTree(*root_);
}

bool Hive::keyExists(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    return walk(*root_, path) != nullptr;
}

void Hive::createKey(const std::string &path)
{
    std::lock_guard lock(mutex_);
    record({Change::CreateKey, path, {}, {}});
}

bool Hive::deleteKey(const std::string &path)
{
    std::lock_guard lock(mutex_);
    // Checked first so that a deletion without effect is not recorded. A key that another process
    // has added since loading is not known here and gives false.
    if (splitPath(path).empty() || !walk(*root_, path))
        return false;
    record({Change::DeleteKey, path, {}, {}});
    return true;
}

std::vector<std::string> Hive::subkeys(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // A missing key and a key without subkeys both give an empty list; keyExists tells them apart.
    if (const Key *k = walk(*root_, path))
        for (const auto &c : k->children)
            names.push_back(c->name);
    return names;
}

std::vector<std::string> Hive::valueNames(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const Key *k = walk(*root_, path))
        for (const auto &[n, v] : k->values)
            names.push_back(n);
    return names;
}

std::optional<Value> Hive::value(const std::string &path, const std::string &name) const
{
    std::lock_guard lock(mutex_);
    if (const Key *k = walk(*root_, path))
        if (const Value *v = k->find(name))
            return *v;
    return std::nullopt;
}

void Hive::setValue(const std::string &path, const std::string &name, Value value)
{
    std::lock_guard lock(mutex_);
    record({Change::SetValue, path, name, std::move(value)});
}

bool Hive::deleteValue(const std::string &path, const std::string &name)
{
    std::lock_guard lock(mutex_);
    const Key *k = walk(*root_, path);
    if (!k || !k->find(name))
        return false;
    record({Change::DeleteValue, path, name, {}});
    return true;
}

namespace {
// There is no conversion between types: a stored Dword of 5 read through qword() gives the
// fallback. T comes from both arguments' use, so the fallback must have exactly the stored type.
template <typename T>
T typed(const std::optional<Value> &v, const T &fallback)
{
    if (v)
        if (const T *p = std::get_if<T>(&*v))
            return *p;
    return fallback;
}
} // namespace

uint32_t Hive::dword(const std::string &path, const std::string &name, uint32_t fallback) const
{
    // value() does the locking, so the typed reads must not take mutex_ themselves.
    return typed(value(path, name), fallback);
}

uint64_t Hive::qword(const std::string &path, const std::string &name, uint64_t fallback) const
{
    return typed(value(path, name), fallback);
}

std::string Hive::string(const std::string &path, const std::string &name, const std::string &fallback) const
{
    return typed(value(path, name), fallback);
}

Binary Hive::binary(const std::string &path, const std::string &name, const Binary &fallback) const
{
    return typed(value(path, name), fallback);
}

fs::path configDir(const std::string &app)
{
    // A relative XDG_CONFIG_HOME is ignored, because it would make the location depend on the
    // current directory.
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / app;
    if (const char *home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / app;
    // Last resort when neither variable can be used. The directory is not created here; save()
    // does that.
    return fs::temp_directory_path() / app;
}

} // namespace platform::registry
