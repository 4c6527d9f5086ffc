#pragma once
// The program's settings store: keys holding named string values, in two hives, each kept in one
// file under $XDG_CONFIG_HOME/Quorvel/. Every call looks at the file: a file changed since this
// process last parsed it is read again, and every change rewrites it atomically under a lock, so
// two running processes see each other's writes (except inside a Batch, below). No lock is held
// while a write waits for the disk: a call made meanwhile (by the window's events, which run
// during that wait, or by another thread) answers from this process's copy at once, and its
// change is written before that write returns.
// A file that cannot be parsed is reported, moved aside and replaced by what could be read of it;
// a file that cannot be read at all is reported and left as it is (writes then fail). A store is
// never silently emptied.
#include <optional>
#include <string>
#include <vector>

enum class Hive { CurrentUser, ClassesRoot };

namespace Registry {

// Key paths use "\" between levels, as "Software\Morvanta\Quorvel\4.5"; names compare without
// regard to case. The empty value name is the key's default value.
bool KeyExists(Hive hive, const std::string &key);
// Creates the key and its missing parents; false when the store cannot be written.
bool CreateKey(Hive hive, const std::string &key);
// The value's text, or nothing when the key or the value is missing.
std::optional<std::string> ReadString(Hive hive, const std::string &key, const std::string &name);
// Writes the value, creating the key when create is true; false when the key is missing (and
// create is false) or the store cannot be written.
bool WriteString(Hive hive, const std::string &key, const std::string &name, const std::string &value,
                 bool create = true);
// Deletes one value; false when the key or the value is missing or the store cannot be written.
bool DeleteValue(Hive hive, const std::string &key, const std::string &name);
// Deletes a key with its values and subkeys; false when it is missing.
bool DeleteKey(Hive hive, const std::string &key);
std::vector<std::string> ValueNames(Hive hive, const std::string &key);

// While a Batch lives (batches nest), the changes stay in this process, are visible to its own
// reads, and are written once when the outermost batch ends, on top of the file as it is then.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
};

// The file that holds a hive.
std::string HiveFile(Hive hive);
// A description of the last damaged store that was set aside (empty when none), and where the
// damaged copy now is. Cleared by TakeDamageReport.
std::string TakeDamageReport();

} // namespace Registry
