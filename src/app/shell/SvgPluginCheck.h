#pragma once
// SvgPluginCheck: whether the two plugins of Qt Svg through which Qt draws the program's symbols
// load here, its image format and its icon engine. They are plugins, never linked, so a system
// without them starts the program as usual and draws every symbol blank; the check logs a line
// for each one that is missing, naming the package that brings it on this release. The program
// goes on without them. It runs as the first surface is made, where the symbols are first drawn,
// not at start: loading the plugins (and Qt Svg with them) and drawing through them stays in the
// process, and an application that only sits in the tray draws no symbol.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine {

class SvgPluginCheck {
  public:
    struct Loaded {
        bool imageFormat = false;  // an SVG file reads as an image
        bool iconEngine = false;   // an icon from an SVG file draws at any size asked
    };

    // Reads `svgFile`, an SVG image smaller than 64 pixels square, through both plugins. Needs
    // the application object.
    [[nodiscard]] static Loaded probe(const QString& svgFile);

    // The log line of each plugin that did not load, naming `package`.
    [[nodiscard]] static std::vector<std::string> missing(Loaded loaded, std::string_view package);

    // The first call probes with one of the kit's own outlines and logs what is missing as
    // errors; later calls do nothing, so each missing plugin is logged once. Needs the
    // application object.
    static void run();
};

}  // namespace cobaltine
