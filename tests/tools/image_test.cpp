// emberflow-image run on small pictures written here: the cooling bytes it makes, and its errors.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "support/process.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// The image is one byte per cell, row by row, 160 x 200 = 32000 bytes. The expected values below
// lay these cells over a box of 160 x 240 units, so a cell is 1 unit wide and 1.2 high: a distance
// of 120 units down the box is 100 cell rows.
constexpr int WIDTH = 160, HEIGHT = 200;

// The samples go in as raw bytes straight after the header's last newline, and their number is not
// checked against width x height. With a maxValue above 255 the caller must pass two bytes for
// each sample.
std::string pgm(int width, int height, const std::vector<uint8_t>& grey, int maxValue = 255) {
    std::string text = "P5\n# made by a test\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                       std::to_string(maxValue) + "\n";
    // The samples may hold zero bytes, so they are appended by range and not as a C string.
    text.append(grey.begin(), grey.end());
    return text;
}

std::string uniformPgm(int width, int height, uint8_t grey) {
    return pgm(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, grey));
}

// A PNG through libpng's simplified writer: format is one of PNG_FORMAT_*, pixels to match.
std::string png(int width, int height, png_uint_32 format, const void* pixels, const void* colourMap = nullptr,
                int colours = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colours);
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size, which the second call needs for its
    // buffer. The row stride of 0 means tightly packed rows. EXPECT is used because ASSERT cannot
    // return from a function that gives back a value.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap));
    // The second call sets size to the bytes it wrote, so the string must be trimmed to that
    // before it is used as a file.
    bytes.resize(size);
    return bytes;
}

std::string pngChunk(const std::string& kind, const std::string& data) {
    // Kind and data are joined because the checksum covers both, while the length counts the data
    // alone: an empty IDAT has length 0 but a checksum over its four letters.
    std::string body = kind + data, out;
    auto put = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
    };
    put(static_cast<uint32_t>(data.size()));
    out += body;
    put(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// A PNG whose header claims width x height, followed by an empty image data chunk: enough to be
// read as far as its size.
std::string pngClaiming(uint32_t width, uint32_t height) {
    std::string header;
    // The size goes in high byte first, as PNG stores its numbers: 70000 is 0x00011170, so the
    // bytes 00 01 11 70.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(v >> shift);
    // The length of 5 is given because the literal holds zero bytes; without it the string would
    // end after the first byte and the header would be 9 bytes long, not 13.
    header += std::string("\x08\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", "") + pngChunk("IEND", "");
}

// The image means something only after a run with status 0, so the tests assert the status before
// they look at it.
struct Converted {
    Outcome run;
    std::string image;
};

// Writes picture as IN in a fresh folder and converts it with options into OUT.
Converted convert(const std::string& test, const std::string& picture, const std::vector<std::string>& options = {}) {
    // Several cases of one test pass the same name in turn, so the folder has to start fresh each
    // time: a fire.dat left by the case before could hide a run that wrote nothing.
    fs::path folder = scratch("image-" + test);
    writeFile(folder / "in", picture);
    std::vector<std::string> args = {EMBERFLOW_IMAGE_TOOL};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((folder / "in").string());
    args.push_back((folder / "fire.dat").string());
    Converted c;
    c.run = runProgram(args, folder);
    c.image = readFile(folder / "fire.dat");
    return c;
}

// The index is not checked, so a caller first asserts that the image has 32000 bytes. The cast
// matters where char is signed: a cooling of 255 would otherwise compare as -1.
uint8_t cell(const std::string& image, int x, int y) {
    return static_cast<uint8_t>(image[static_cast<size_t>(y * WIDTH + x)]);
}

// A picture of the fire's own 2:3 shape covers the field exactly, so a uniform grey gives one
// byte everywhere: black is --max, white 0, the greys in between rounded.
TEST(ImageTool, UniformGreyBecomesOneCoolingValue) {
    struct Case {
        uint8_t grey;
        std::vector<std::string> options;
        int expected;
    };
    // Without --max the top value is 32. The expected byte is (255 - grey) x max / 255, or grey x
    // max / 255 with --invert, rounded to nearest: grey 51 gives 204 x 32 / 255 = 25.6, so 26.
    const Case cases[] = {
        {0, {}, 32},
        {255, {}, 0},
        {128, {}, 16},  // 127 x 32 / 255 = 15.9
        {51, {}, 26},
        {0, {"--max", "7"}, 7},
        {0, {"--max", "255"}, 255},
        {100, {"--max", "255"}, 155},
        {0, {"--invert"}, 0},
        {255, {"--invert"}, 32},
        {200, {"--invert", "--max", "100"}, 78},  // 200 x 100 / 255 = 78.4
        {0, {"--max", "0"}, 0},
    };
    for (const Case& c : cases) {
        std::string options;
        for (const std::string& o : c.options) options += o + " ";
        SCOPED_TRACE("grey " + std::to_string(c.grey) + " with " + options);
        Converted out = convert("uniform", uniformPgm(160, 240, c.grey), c.options);
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        EXPECT_EQ(out.run.err, "");
        // The size is asserted first so that a wrong length is told as such, and not by a dump of
        // two long strings.
        ASSERT_EQ(out.image.size(), 32000u);
        EXPECT_EQ(out.image, std::string(32000, static_cast<char>(c.expected)));
    }
}

// A square picture fits 160 x 160 of the 160 x 240 box: 40 units of margin above and below,
// 33 1/3 cell rows, so rows 33 and 166 are two thirds covered.
TEST(ImageTool, SquarePictureFitsWithMarginsAndFillCovers) {
    Converted fit = convert("square-fit", uniformPgm(2, 2, 0));
    ASSERT_EQ(fit.run.status, 0) << fit.run.err;
    ASSERT_EQ(fit.image.size(), 32000u);
    for (int y = 0; y < HEIGHT; ++y) {
        // 40 units are 40 / 1.2 = 33 1/3 rows, so row 33 is covered for its lower two thirds and
        // row 166 for its upper two thirds. The uncovered part counts as white, which gives 32 x 2
        // / 3 = 21.3, so 21.
        int expected = y < 33 || y > 166 ? 0 : y == 33 || y == 166 ? 21 : 32;
        for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(cell(fit.image, x, y), expected) << "cell " << x << ", " << y;
    }
    Converted fill = convert("square-fill", uniformPgm(2, 2, 0), {"--fill"});
    ASSERT_EQ(fill.run.status, 0) << fill.run.err;
    // To cover the box the square grows to 240 x 240 and loses 40 units at each side, so no margin
    // is left to lighten a cell.
    EXPECT_EQ(fill.image, std::string(32000, 32));
}

// A 4 x 1 picture, black left half and white right half: fitted it is a band of rows 83 1/3 to
// 116 2/3 (rows 83 and 116 two thirds covered); filled it is cropped to its middle, pixels 1 and 2.
TEST(ImageTool, WidePictureFitsAsABandAndFillCropsItsMiddle) {
    std::string picture = pgm(4, 1, {0, 0, 255, 255});
    Converted fit = convert("wide-fit", picture);
    ASSERT_EQ(fit.run.status, 0) << fit.run.err;
    ASSERT_EQ(fit.image.size(), 32000u);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            // At 160 units wide the picture is 40 high, from unit 100 to 140, and 100 / 1.2 = 83
            // 1/3. Each pixel is 40 units wide, so black ends exactly at column 80 and no column
            // mixes the halves. The white half gives 0 just as the margins do.
            int expected = x >= 80 || y < 83 || y > 116 ? 0 : y == 83 || y == 116 ? 21 : 32;
            ASSERT_EQ(cell(fit.image, x, y), expected) << "cell " << x << ", " << y;
        }
    Converted fill = convert("wide-fill", picture, {"--fill"});
    ASSERT_EQ(fill.run.status, 0) << fill.run.err;
    // Filled, each pixel is 240 units square and the picture 960 wide. The middle 160 units run
    // from 400 to 560, and black ends at 480, which is column 80 again.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(cell(fill.image, x, y), x < 80 ? 32 : 0) << "cell " << x << ", " << y;
}

// Each column of a 160 x 240 picture lands on one column of cells; rows are averaged 6 into 5.
TEST(ImageTool, ColumnsKeepTheirGreyLevels) {
    std::vector<uint8_t> grey(160 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x)
            grey[static_cast<size_t>(y * 160 + x)] = static_cast<uint8_t>(255 - x * 255 / 159);
    // With --max 255 the cooling is 255 - grey with no rounding, so column x must give back x *
    // 255 / 159: 0 at the left edge, 255 at the right. Averaging rows changes nothing, as a column
    // has one grey from top to bottom.
    Converted out = convert("columns", pgm(160, 240, grey), {"--max", "255"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    ASSERT_EQ(out.image.size(), 32000u);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(cell(out.image, x, y), x * 255 / 159) << "cell " << x << ", " << y;
}

// The same picture in the file types and layouts that are read gives the same bytes.
TEST(ImageTool, ReadsPngOfEveryKindAndBothPgms) {
    // 160 x 240, the top half black, the bottom half white: cell rows 0 to 99 at 32, the rest 0.
    std::vector<uint8_t> grey(160 * 240, 255);
    // The edge lies after 120 picture rows, which is exactly 100 cell rows, so no cell row is a
    // mix of black and white.
    std::fill(grey.begin(), grey.begin() + 160 * 120, 0);
    std::vector<uint8_t> rgba, indexed;
    std::vector<uint16_t> deep;
    // Only pure black and white are used because PNG_FORMAT_LINEAR_Y holds linear light: a middle
    // grey would need converting to match the 8-bit layouts, while the two ends are the same in
    // both.
    for (uint8_t g : grey) {
        rgba.insert(rgba.end(), {g, g, g, 255});
        indexed.push_back(g ? 1 : 0);
        deep.push_back(g ? 65535 : 0);
    }
    // Transparent pixels count as white, whatever colour they carry.
    std::vector<uint8_t> seeThrough = rgba;
    // Red and alpha are cleared but green and blue stay at 255, so a reader that ignored alpha
    // would see a colour darker than white and give a cooling above 0.
    for (size_t i = 160 * 120; i < grey.size(); ++i) seeThrough[4 * i] = seeThrough[4 * i + 3] = 0;
    const uint8_t blackWhite[6] = {0, 0, 0, 255, 255, 255};
    // The maximum of 15 checks that values are scaled: 15 must count as white. The black values
    // stand one to a line and the 19200 white ones share a single line, so both kinds of separator
    // are read.
    std::string plain = "P2\n160 240\n15\n";
    for (uint8_t g : grey) plain += g ? "15 " : "0\n";
    std::vector<uint8_t> wide;
    // Both bytes of a sample are equal, so this case does not depend on the byte order.
    for (uint8_t g : grey) wide.insert(wide.end(), {g, g});  // 16-bit samples of 0 or 65535

    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"raw PGM", pgm(160, 240, grey)},
        {"plain PGM", plain},
        {"16-bit PGM", pgm(160, 240, wide, 65535)},
        {"grey PNG", png(160, 240, PNG_FORMAT_GRAY, grey.data())},
        {"RGBA PNG", png(160, 240, PNG_FORMAT_RGBA, rgba.data())},
        {"RGBA PNG, transparent white half", png(160, 240, PNG_FORMAT_RGBA, seeThrough.data())},
        {"palette PNG", png(160, 240, PNG_FORMAT_RGB_COLORMAP, indexed.data(), blackWhite, 2)},
        {"16-bit PNG", png(160, 240, PNG_FORMAT_LINEAR_Y, deep.data())},
    };
    std::string expected(32000, '\0');
    // 100 rows of 160 cells are the first 16000 bytes.
    std::fill(expected.begin(), expected.begin() + 16000, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converted out = convert("kinds", c.file);
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        EXPECT_EQ(out.image, expected);
    }
}

// Input that is not a readable picture of a sensible size: one line, status 1, OUT as it was.
TEST(ImageTool, BadInputGivesOneMessageAndLeavesOutAlone) {
    std::string good = png(160, 240, PNG_FORMAT_GRAY, std::vector<uint8_t>(160 * 240, 0).data());
    struct Case {
        const char* name;
        std::string file;  // written as IN unless empty
        const char* message;
    };
    // The oversized pictures carry no pixels, so their size has to be judged from the header,
    // before any data is read; otherwise they would be told as cut short or unreadable. The 20000
    // x 1 picture has few pixels and is refused for its width. The cut PNG keeps its signature, so
    // it is named as a broken PNG and not as an unknown file.
    const Case cases[] = {
        {"missing", "", "cannot be read: No such file or directory"},
        {"text", "just some text\n", "is not a PNG or PGM picture"},
        {"empty", std::string("", 0), "is not a PNG or PGM picture"},
        {"cut PNG", good.substr(0, good.size() / 2), "is not a readable PNG"},
        {"PNG 70000 square", pngClaiming(70000, 70000), "is too large: 70000 x 70000 pixels"},
        {"PNG 20000 wide", pngClaiming(20000, 1), "is too large: 20000 x 1 pixels"},
        {"PGM cut short", "P5 4 4 255\n" + std::string(3, '\0'), "is not a readable PGM: it is cut short"},
        {"PGM no size", "P5\n# nothing else", "is not a readable PGM: its header is incomplete"},
        {"PGM 0 wide", "P5 0 5 255\n", "is 0 x 5 pixels, an empty picture"},
        {"PGM 9000 x 9000", "P5 9000 9000 255\n", "is too large: 9000 x 9000 pixels"},
        {"PGM max 0", "P2 1 1 0\n0\n", "is not a readable PGM: its maximum value must be 1 to 65535"},
        {"PGM value above max", "P2 2 1 10\n3 11\n", "is not a readable PGM: a grey value is above its maximum"},
        {"plain PGM short", "P2 2 2 255\n1 2 3\n", "is not a readable PGM: it has fewer grey values than pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = scratch("image-bad");
        fs::path in = folder / "in";
        // The name decides this, not the contents: the "empty" case needs an IN that exists with
        // zero bytes, since it expects a different message from a missing one.
        if (std::string(c.name) != "missing") writeFile(in, c.file);
        // OUT is filled beforehand so that a run which opened it for writing before finding the
        // error would show up as an emptied file.
        writeFile(folder / "fire.dat", "what was there");
        Outcome run = runProgram({EMBERFLOW_IMAGE_TOOL, in.string(), (folder / "fire.dat").string()}, folder);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The message may go on with details, such as what libpng found or the size limits.
        EXPECT_EQ(run.err.rfind("emberflow-image: " + in.string() + " " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_EQ(readFile(folder / "fire.dat"), "what was there");
    }
    // A folder can exist and still not be read as a file. No OUT is put there this time, so the
    // check is that a failed run does not create one.
    fs::path folder = scratch("image-bad-folder");
    Outcome run = runProgram({EMBERFLOW_IMAGE_TOOL, folder.string(), (folder / "fire.dat").string()}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "emberflow-image: " + folder.string() + " cannot be read: Is a directory\n");
    EXPECT_FALSE(fs::exists(folder / "fire.dat"));
}

TEST(ImageTool, OutThatCannotBeWrittenIsReported) {
    fs::path folder = scratch("image-unwritable");
    writeFile(folder / "in", uniformPgm(2, 2, 0));
    std::string out = (folder / "no-such-folder" / "fire.dat").string();
    Outcome run = runProgram({EMBERFLOW_IMAGE_TOOL, (folder / "in").string(), out}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "emberflow-image: cannot write " + out + ": No such file or directory\n");
    // Linux's /dev/full opens normally and fails on writing, so this covers an error that comes
    // after a successful open, where the case above fails at the open.
    Outcome full = runProgram({EMBERFLOW_IMAGE_TOOL, (folder / "in").string(), "/dev/full"}, folder);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "emberflow-image: cannot write /dev/full: No space left on device\n");
}

TEST(ImageTool, BadCommandLinesAreNamedInOneLine) {
    fs::path folder = scratch("image-usage");
    // IN is a good picture, so the errors below can only come from the command line.
    writeFile(folder / "in", uniformPgm(2, 2, 0));
    std::string in = (folder / "in").string(), out = (folder / "fire.dat").string();
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    // Options are accepted before and after the paths, so a --max at the very end is an option
    // without its value, not a third path.
    const Case cases[] = {
        {{}, "give the picture IN and the image OUT to write"},
        {{in}, "give the picture IN and the image OUT to write"},
        {{in, out, out}, "too many paths: give IN and OUT"},
        {{"--max", "256", in, out}, "--max takes a whole number from 0 to 255, not '256'"},
        {{"--max", "x", in, out}, "--max takes a whole number from 0 to 255, not 'x'"},
        {{"--max", "", in, out}, "--max takes a whole number from 0 to 255, not ''"},
        {{in, out, "--max"}, "--max needs a value"},
        {{"--size", "3", in, out}, "unknown option '--size'"},
        {{in, "--preview"}, "--preview needs a value"},
        {{"--preview", "", in}, "--preview needs a non-empty path"},
        {{"--preview", "p.gif"}, "--preview takes the GIF, then the picture IN alone"},
        {{"--preview", "p.gif", in, out}, "--preview takes the GIF, then the picture IN alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> args = {EMBERFLOW_IMAGE_TOOL};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = runProgram(args, folder);
        // Status 2 marks a wrong command line, apart from the 1 given when a picture or file
        // fails.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("emberflow-image: ") + c.problem + "\ntry 'emberflow-image --help'\n");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(folder / "p.gif"));
    }
    Outcome help = runProgram({EMBERFLOW_IMAGE_TOOL, "--help"}, folder);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: emberflow-image", 0), 0u);
}

TEST(ImageTool, PreviewWritesTheGifAndNothingElse) {
    fs::path folder = scratch("image-preview");
    // TMPDIR points at a folder of the test's own, so that anything the run leaves behind can be
    // seen there.
    fs::create_directory(folder / "tmp");
    writeFile(folder / "in.pgm", uniformPgm(4, 6, 0));
    Outcome run = runProgram({EMBERFLOW_IMAGE_TOOL, "--max", "64", "--preview", "p.gif", "in.pgm"}, folder,
                             {"TMPDIR=" + (folder / "tmp").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.pgm", "p.gif", "tmp"}));
    // The temporary fire.dat is gone.
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));
    // A GIF of 320 x 240, the recorder's at scale 1.
    std::string gif = readFile(folder / "p.gif");
    // The size is asserted before the bytes up to index 9 are read.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    // GIF stores its sizes low byte first: 320 is 0x40, 0x01, so 64 + 256. The casts stop a byte
    // such as 240's 0xF0 from being sign-extended where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(gif[6]) | static_cast<uint8_t>(gif[7]) << 8, 320);
    EXPECT_EQ(static_cast<uint8_t>(gif[8]) | static_cast<uint8_t>(gif[9]) << 8, 240);
}

TEST(ImageTool, PreviewWithoutTheRecorderSaysSo) {
    fs::path folder = scratch("image-preview-alone");
    fs::create_directory(folder / "empty");
    // The tool is copied into a folder without emberflow-record, and PATH below names an empty
    // one, so both places where it looks come up empty even if the recorder is installed. The copy
    // is run by its full path and so does not need PATH itself.
    fs::copy_file(EMBERFLOW_IMAGE_TOOL, folder / "emberflow-image");
    writeFile(folder / "in.pgm", uniformPgm(4, 6, 0));
    Outcome run = runProgram({(folder / "emberflow-image").string(), "--preview", "p.gif", "in.pgm"}, folder,
                             {"PATH=" + (folder / "empty").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "emberflow-image: --preview needs emberflow-record, which is neither beside emberflow-image nor on PATH\n");
    EXPECT_FALSE(fs::exists(folder / "p.gif"));
}

}  // namespace
