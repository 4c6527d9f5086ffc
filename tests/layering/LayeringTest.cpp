// The folders of src/ form layers: a folder may include only the folders below it. This test reads
// every source file and fails on an include that crosses the layers the wrong way, so a shortcut
// through the layering is caught by the build's tests rather than in review.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::set<std::string>> &Allowed()
{
    static const std::map<std::string, std::set<std::string>> allowed{
        {"platform", {}},
        {"base", {"platform"}},
        {"uc", {"base", "platform"}},
        {"controls", {"base", "platform", "uc"}},
        {"skins", {"base", "platform", "uc"}},
        {"conversion", {"base", "platform", "uc"}},
        {"stub", {}},
        {"recorder", {"base", "platform", "uc", "conversion"}},
        {"notes", {"base", "platform", "uc", "controls", "conversion", "recorder"}},
        {"pipelines", {"base", "platform", "uc", "controls", "conversion", "recorder", "notes"}},
        {"dormant", {"base", "platform", "uc", "controls", "skins"}},
        {"app", {"base", "platform", "uc", "controls", "skins", "conversion", "recorder", "notes", "pipelines",
                 "dormant"}},
    };
    return allowed;
}

// The layer a path below src/ belongs to. The main window's methods (KIVForm*.cpp) live beside the
// subsystem they serve but belong to the application layer.
std::string LayerOf(const std::string &relative)
{
    const std::string file = fs::path(relative).filename().string();
    if (file.rfind("KIVForm", 0) == 0)
        return "app";
    if (relative.rfind("Components/Uc/", 0) == 0)
        return "uc";
    if (relative.rfind("conversion/pipelines/", 0) == 0)
        return "pipelines";
    return relative.substr(0, relative.find('/'));
}

struct Violation {
    std::string File, Include;
};

// Calls found(file, header) for every include of a source file below src that the pattern
// matches (its first group is the header); file is relative to src.
void ForEachInclude(const fs::path &src, const std::regex &include,
                    const std::function<void(const std::string &, const std::string &)> &found)
{
    for (const auto &entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string relative = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, include))
                found(relative, m[1].str());
        }
    }
}

std::vector<Violation> Violations(const fs::path &src)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> found;
    ForEachInclude(src, include, [&](const std::string &relative, const std::string &target) {
        if (target.find('/') == std::string::npos)
            return;    // a header of the same folder or of a library
        const std::string from = LayerOf(relative), to = LayerOf(target);
        if (!Allowed().count(to))
            return;    // not one of our folders
        const auto rule = Allowed().find(from);
        if (to == from || (rule != Allowed().end() && rule->second.count(to)))
            return;
        found.push_back({relative, target});
    });
    return found;
}

// The layers below the widgets: they ask the user through the user-interface services.
bool WidgetFree(const std::string &layer)
{
    return layer == "platform" || layer == "base" || layer == "conversion" || layer == "recorder";
}

// Qt headers of the Widgets module, as they are included (<QWidget>, <QtWidgets/QLabel> ...).
bool IsWidgetHeader(const std::string &header)
{
    static const std::set<std::string> widgets{
        "QAbstractButton", "QAbstractScrollArea", "QAction", "QApplication", "QCheckBox", "QComboBox",
        "QDialog", "QDialogButtonBox", "QFileDialog", "QFrame", "QGridLayout", "QHBoxLayout", "QLabel",
        "QLineEdit", "QMainWindow", "QMenu", "QMessageBox", "QProgressBar", "QPushButton", "QRadioButton",
        "QScrollBar", "QSlider", "QSpinBox", "QStyle", "QSystemTrayIcon", "QTextEdit", "QToolTip",
        "QVBoxLayout", "QWidget"};
    return header.rfind("QtWidgets", 0) == 0 || widgets.count(header) > 0;
}

std::vector<Violation> WidgetIncludes(const fs::path &src)
{
    static const std::regex include(R"re(^\s*#\s*include\s*<([^>]+)>)re");
    std::vector<Violation> found;
    ForEachInclude(src, include, [&](const std::string &relative, const std::string &header) {
        if (WidgetFree(LayerOf(relative)) && IsWidgetHeader(header))
            found.push_back({relative, header});
    });
    return found;
}


// Every operation on a file the program makes for itself (a working file "~$…", a partial file)
// goes through platform/OwnFiles, by descriptor and checked. A call that opens, truncates,
// renames, links or removes a file by its path is refused anywhere else, so that no later change
// can reach a working file past those checks.
const std::vector<std::regex> &PathCalls()
{
    static const std::vector<std::regex> calls{
        // The C library and system calls, as ::name( or std::name(.
        std::regex(R"re((^|[^\w.>:])(::|std::)(truncate|truncate64|rename|renameat|renameat2|unlink|unlinkat|link|linkat|symlink|symlinkat|remove|open|open64|openat|creat|fopen|freopen)\s*\()re"),
        // The same called without a qualifier (never a member: nothing before it but a non-name).
        std::regex(R"re((^|[^\w.>:])(fopen|freopen|unlink|truncate|rename|remove|creat|open)\s*\(\s*[^)\s])re"),
        // Qt's and the standard library's file-name operations.
        std::regex(R"re(QFile::(remove|rename|link|copy|moveToTrash|resize)\s*\(|(filesystem::|fs::)(remove|remove_all|rename|copy_file|resize_file)\s*\()re"),
    };
    return calls;
}

// The files below src/ that may make such calls, each because it never reaches a working file.
const std::set<std::string> &PathCallsAllowed()
{
    static const std::set<std::string> allowed{
        // The one door itself.
        "platform/OwnFiles.cpp",
        // The settings store: its own files and lock in the user's configuration folder.
        "platform/Registry.cpp",
        // The single-instance socket and its lock in the user's runtime folder.
        "platform/SingleInstance.cpp",
        // The e-mail copies of a document: a private folder of their own (platform/PrivateFolder)
        // in the user's cache, made, filled and removed whole.
        "notes/Email.cpp",
        "notes/MailCopies.cpp",
        // The Unicode layer's file functions (the Windows file API in Unicode): they serve files
        // the user names, and no caller hands them a working file.
        "Components/Uc/Ucwindows.cpp",
        "Components/Uc/UcwindowsShell.cpp",
        // A picture saved to the file the user chose.
        "Components/Uc/UcGraphics.cpp",
        // The dormant utility routines: files their caller names; no window places them.
        "dormant/xProcsFiles.cpp",
        // The self-playing player, a program of its own: its own executable and the file its user
        // chose to write.
        "stub/StubMain.cpp",
        "stub/StubSinks.cpp",
    };
    return allowed;
}

// Every line of a source file below src that calls a file by its path, outside the allowed files.
std::vector<Violation> PathCallViolations(const fs::path &src)
{
    std::vector<Violation> found;
    for (const auto &entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string relative = fs::relative(entry.path(), src).generic_string();
        if (PathCallsAllowed().count(relative))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string code = line.substr(0, line.find("//"));
            const auto first = code.find_first_not_of(" \t");
            if (first == std::string::npos || code[first] == '*' || code.compare(first, 2, "/*") == 0)
                continue;
            // Only a line naming one of the calls is matched against the patterns (they are slow).
            static const char *const words[] = {"open", "renam", "remov", "unlink", "trunc", "link", "creat"};
            if (std::none_of(std::begin(words), std::end(words),
                             [&](const char *word) { return code.find(word) != std::string::npos; }))
                continue;
            // The algorithm std::remove of the erase-remove idiom works on a container.
            if (code.find("std::remove(") != std::string::npos && code.find(".erase(") != std::string::npos)
                continue;
            for (const auto &call : PathCalls())
                if (std::regex_search(code, call)) {
                    found.push_back({relative, line});
                    break;
                }
        }
    }
    return found;
}

} // namespace

TEST(Layering, NoWidgetHeaderBelowTheWidgetLayers)
{
    const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    for (const auto &v : WidgetIncludes(src))
        ADD_FAILURE() << v.File << " (" << LayerOf(v.File) << ") includes the widget header <" << v.Include << ">";
    EXPECT_TRUE(IsWidgetHeader("QMessageBox"));
    EXPECT_TRUE(IsWidgetHeader("QtWidgets/QLabel"));
    EXPECT_FALSE(IsWidgetHeader("QObject"));
}

TEST(Layering, EveryIncludeStaysWithinTheAllowedLayers)
{
    const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    for (const auto &v : Violations(src))
        ADD_FAILURE() << v.File << " (" << LayerOf(v.File) << ") includes " << v.Include << " ("
                      << LayerOf(v.Include) << ")";
}

TEST(Layering, FoldersAreMappedToTheirLayers)
{
    const struct { const char *path, *layer; } cases[] = {
        {"recorder/KIVFormDocument.cpp", "app"},
        {"recorder/Transport.cpp", "recorder"},
        {"Components/Uc/UcClasses.h", "uc"},
        {"conversion/pipelines/ExportController.cpp", "pipelines"},
        {"conversion/PcmConverter.h", "conversion"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LayerOf(c.path), c.layer) << c.path;
}

TEST(Layering, OnlyTheOneDoorOpensRenamesOrRemovesAFileByItsPath)
{
    const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    for (const auto &v : PathCallViolations(src))
        ADD_FAILURE() << v.File << " calls a file by its path outside platform/OwnFiles: " << v.Include;
    for (const auto &allowed : PathCallsAllowed())
        EXPECT_TRUE(fs::is_regular_file(src / allowed)) << allowed << " is allowed but gone";
    // What the patterns catch, and what they leave (members, our own functions, the algorithm).
    const auto caught = [](const std::string &code) {
        for (const auto &call : PathCalls())
            if (std::regex_search(code, call))
                return true;
        return false;
    };
    for (const char *code : {"if (::truncate(file.c_str(), end) != 0)", "std::rename(a.c_str(), b.c_str());",
                             "::unlink(path.c_str());", "QFile::remove(name);", "fs::remove_all(folder, e);",
                             "const int fd = ::open(p, O_RDONLY);", "FILE *f = fopen(p, \"rb\");",
                             "std::filesystem::rename(a, b);", "(void)unlink(p);", "::linkat(d, a, d, b, 0);"})
        EXPECT_TRUE(caught(code)) << code;
    for (const char *code : {"text.truncate(open);", "list->remove(block);", "OwnFiles::Remove(path);",
                             "DeleteFile(path);", "file.open(QIODevice::ReadOnly)", "RenameFile(a, b);",
                             "const bool removed = remove();", "QString::truncate(3);"})
        EXPECT_FALSE(caught(code)) << code;
}

// The main window's header reads as a table of contents: its state lives in the member objects'
// own headers and the document, so the header itself stays short.
TEST(Layering, TheMainWindowHeaderStaysATableOfContents)
{
    std::ifstream header(fs::path(QUORVEL_SOURCE_DIR) / "src" / "app" / "KIVMainForm.h");
    ASSERT_TRUE(header) << "src/app/KIVMainForm.h";
    int lines = 0;
    for (std::string line; std::getline(header, line);)
        ++lines;
    EXPECT_LT(lines, 480);
}
