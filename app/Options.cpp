/*
 * Turns the argument list into an Options value in one pass, then checks the rules that span
 * several options. Number does the strict numeric parsing for ParseOptions. Problems are neither
 * thrown nor printed here: they come back as text in the error field, which has to be looked at
 * before the other fields are used.
 */
#include "app/Options.h"

#include <charconv>

namespace app {
namespace {
template <typename T>
bool Number(const std::string& text, T& out) {
    // The whole text must be consumed, so "12" passes while "12x", " 12" and an empty text fail;
    // from_chars skips no leading blanks.
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

const char* Usage() {
    return "usage: dorvek [--headless] [--frames N] [--screenshot FILE.png] [--quit-after SECONDS]\n"
           "              [--size WIDTHxHEIGHT] [--drive-test] [--dump-tree] [--gles]\n"
           "              [--exec \"CMD; CMD; ...\"] [--exec-file FILE]\n"
           "  --exec runs script commands once start-up has finished (\"--exec help\" lists them);\n"
           "  a failing command ends the game with exit code 3.\n"
           "  --gles opens an OpenGL ES 3.0 context, as phones have (also the graphics_gles setting).\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                o.error = a + " needs a value";
                return false;
            }
            // Moving i, captured by reference, keeps the loop from reading the value as an option.
            // The next argument is taken even if it starts with dashes.
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (value(v) && (!Number(v, o.frames) || o.frames < 0)) o.error = "--frames takes a whole number";
        } else if (a == "--screenshot") {
            value(o.screenshot);
        } else if (a == "--quit-after") {
            double s = 0;
            if (value(v) && (!Number(v, s) || s < 0))
                o.error = "--quit-after takes seconds";
            else
                o.quitAfterSeconds = s;
        } else if (a == "--size") {
            if (value(v)) {
                auto x = v.find('x');
                // "1280x720" splits at index 4 into "1280" and "720"; "1280x720x2" fails because
                // "720x2" is not wholly a number.
                if (x == std::string::npos || !Number(v.substr(0, x), o.width) ||
                    !Number(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64)
                    o.error = "--size takes WIDTHxHEIGHT";
            }
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--exec") {
            value(o.exec);
        } else if (a == "--exec-file") {
            value(o.execFile);
        } else if (a == "--dump-tree") {
            o.dumpTree = true;
        } else if (a == "--drive-test") {
            o.driveTest = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            o.error = "unknown option " + a;
        }
        // Stopping at the first error keeps later arguments from overwriting its message.
        if (!o.error.empty()) break;
    }
    // Checked after the loop so the two options may come in either order. The optional is tested
    // for presence, so a delay of 0 counts as given.
    if (o.error.empty() && !o.screenshot.empty() && !o.quitAfterSeconds)
        o.error = "--screenshot needs --quit-after";
    if (o.error.empty() && !o.exec.empty() && !o.execFile.empty())
        o.error = "--exec and --exec-file exclude each other";
    return o;
}

}  // namespace app
