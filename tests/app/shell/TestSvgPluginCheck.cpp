#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/shell/SvgPluginCheck.h"
#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

// One of the kit's own outlines, 16 pixels square.
const QString svgPluginProbeFile = QStringLiteral(":/icons/circle.svg");

TEST(SvgPluginCheck, EachMissingPluginIsOneLineNamingThePackage) {
    struct Case {
        SvgPluginCheck::Loaded loaded;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{.imageFormat = true, .iconEngine = true}, {}},
        {{.imageFormat = true, .iconEngine = false},
         {"Qt's SVG icon engine plugin is missing: install the package qt6-svg-plugins"}},
        {{.imageFormat = false, .iconEngine = true},
         {"Qt's SVG image format plugin is missing: install the package qt6-svg-plugins"}},
        {{.imageFormat = false, .iconEngine = false},
         {"Qt's SVG image format plugin is missing: install the package qt6-svg-plugins",
          "Qt's SVG icon engine plugin is missing: install the package qt6-svg-plugins"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "image format " << c.loaded.imageFormat
                                          << ", icon engine " << c.loaded.iconEngine);
        EXPECT_EQ(SvgPluginCheck::missing(c.loaded, "qt6-svg-plugins"), c.lines);
    }
}

TEST(SvgPluginCheck, BothPluginsLoadHere) {
    const SvgPluginCheck::Loaded loaded = SvgPluginCheck::probe(svgPluginProbeFile);
    EXPECT_TRUE(loaded.imageFormat);
    EXPECT_TRUE(loaded.iconEngine);
}

TEST(SvgPluginCheck, AFileThatIsNoSvgLoadsNeither) {
    const SvgPluginCheck::Loaded loaded = SvgPluginCheck::probe(":/icons/no-such-outline.svg");
    EXPECT_FALSE(loaded.imageFormat);
    EXPECT_FALSE(loaded.iconEngine);
}

// Qt looks for its plugins only in `plugins`, which holds the given ones of this system's, then
// the probe prints what loaded and the process ends.
void probeWithOnlyThesePlugins(const QString& plugins) {
    QCoreApplication::setLibraryPaths({plugins});
    const SvgPluginCheck::Loaded loaded = SvgPluginCheck::probe(svgPluginProbeFile);
    std::fprintf(stderr, "image format %d, icon engine %d\n", loaded.imageFormat,
                 loaded.iconEngine);
    std::fflush(stderr);
    std::quick_exit(0);
}

// The plugins as a system without them has them: in a fresh process (Qt loads a plugin once and
// keeps it), whose plugin folder holds none, or only the image format. Without the icon engine Qt
// still draws the icon through the image format, but never larger than the file's own size.
TEST(SvgPluginCheck, APluginQtCannotFindIsMissing) {
    const QString system = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    const QString imageFormat = system + "/imageformats/libqsvg.so";
    if (!QFile::exists(imageFormat))
        GTEST_SKIP() << "no SVG image format plugin here: " << imageFormat.toStdString();
    QTemporaryDir none;
    QTemporaryDir onlyTheImageFormat;
    ASSERT_TRUE(none.isValid() && onlyTheImageFormat.isValid());
    ASSERT_TRUE(QDir(onlyTheImageFormat.path()).mkpath("imageformats"));
    ASSERT_TRUE(QFile::link(imageFormat, onlyTheImageFormat.filePath("imageformats/libqsvg.so")));

    const bool wasThreadsafe = GTEST_FLAG_GET(death_test_style) == "threadsafe";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(probeWithOnlyThesePlugins(none.path()), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("image format 0, icon engine 0"));
    EXPECT_EXIT(probeWithOnlyThesePlugins(onlyTheImageFormat.path()),
                ::testing::ExitedWithCode(0), ::testing::HasSubstr("image format 1, icon engine 0"));
    if (!wasThreadsafe) GTEST_FLAG_SET(death_test_style, "fast");
}

// Each surface as it opens runs the check, then the process ends, printing how many lines of a
// missing plugin were logged.
void runForTwoSurfacesWithoutPlugins(const QString& plugins) {
    QCoreApplication::setLibraryPaths({plugins});
    const LogCapture capture;
    SvgPluginCheck::run();
    SvgPluginCheck::run();
    int lines = 0;
    for (const std::string& message : capture.messages("shell"))
        lines += message.find("plugin is missing: install the package") != std::string::npos;
    std::fprintf(stderr, "lines of a missing plugin: %d\n", lines);
    std::fflush(stderr);
    std::quick_exit(0);
}

TEST(SvgPluginCheck, EachMissingPluginIsLoggedOnceHoweverManySurfacesOpen) {
    QTemporaryDir none;
    ASSERT_TRUE(none.isValid());
    const bool wasThreadsafe = GTEST_FLAG_GET(death_test_style) == "threadsafe";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runForTwoSurfacesWithoutPlugins(none.path()), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("lines of a missing plugin: 2\n"));
    if (!wasThreadsafe) GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace
}  // namespace cobaltine
