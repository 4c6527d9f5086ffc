// The folders of src/ form layers: a folder may include only the folders below it. This test reads
// every source file and fails on an include that crosses the layers the wrong way, so a shortcut
// through the layering is caught by the build's tests rather than in review.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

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
