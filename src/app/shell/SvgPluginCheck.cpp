#include "app/shell/SvgPluginCheck.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <fmt/format.h>

#include "runtime/Log.h"

#ifndef COBALTINE_SVG_PLUGIN_PACKAGE
#error "COBALTINE_SVG_PLUGIN_PACKAGE names the package of Qt Svg's plugins on this release"
#endif

namespace cobaltine {

namespace {

// Larger than the probe file's own size: only a scalable engine draws the icon this large.
constexpr int svgPluginProbeSize = 64;

bool svgPluginDrewSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

}  // namespace

SvgPluginCheck::Loaded SvgPluginCheck::probe(const QString& svgFile) {
    Loaded loaded;
    QImageReader reader(svgFile, "svg");
    loaded.imageFormat = !reader.read().isNull();
    // Without the SVG engine Qt makes the icon of fixed pixmaps read through the image format,
    // which it draws no larger than the file's own size; without either the icon is null.
    const QIcon icon(svgFile);
    const QSize asked(svgPluginProbeSize, svgPluginProbeSize);
    const QImage drawn = icon.pixmap(asked, 1.0).toImage();
    loaded.iconEngine = drawn.size() == asked && svgPluginDrewSomething(drawn);
    return loaded;
}

std::vector<std::string> SvgPluginCheck::missing(Loaded loaded, std::string_view package) {
    std::vector<std::string> lines;
    if (!loaded.imageFormat)
        lines.push_back(fmt::format(
            "Qt's SVG image format plugin is missing: install the package {}", package));
    if (!loaded.iconEngine)
        lines.push_back(fmt::format(
            "Qt's SVG icon engine plugin is missing: install the package {}", package));
    return lines;
}

void SvgPluginCheck::run() {
    static const bool checked = [] {
        const Log log("shell");
        for (const std::string& line :
             missing(probe(QStringLiteral(":/icons/circle.svg")), COBALTINE_SVG_PLUGIN_PACKAGE))
            log.error("{}", line);
        return true;
    }();
    (void)checked;
}

}  // namespace cobaltine
