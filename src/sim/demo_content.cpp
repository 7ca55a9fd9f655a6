/*
 * Builds the sample variables, screen and memory image, and loads them into a virtual calculator.
 * The encoders write a variable's data without its length word and close it with a tag byte that
 * tells its kind. LoadDemoContent empties the variables first, then adds the folders before the
 * variables that name them. Nothing depends on time or chance, so the content is the same on every
 * run.
 */
#include "sim/demo_content.h"

#include <cmath>
#include <numbers>

#include "sim/virtual_ti92.h"

namespace vantora::sim {

namespace {

constexpr std::uint8_t kExpression = 0x00;
constexpr std::uint8_t kList = 0x04;
constexpr std::uint8_t kText = 0x0B;
constexpr std::uint8_t kPicture = 0x10;
constexpr std::uint8_t kProgram = 0x12;

// Tags that close a variable's data on the calculator.
constexpr std::uint8_t kEndTag = 0xE5;
constexpr std::uint8_t kPositiveInteger = 0x1F;
constexpr std::uint8_t kListTag = 0xD9;
constexpr std::uint8_t kPictureTag = 0xDF;
constexpr std::uint8_t kProgramTag = 0xDC;
constexpr std::uint8_t kTextTag = 0xE0;

// Expressions are stored back to front: the value's bytes, their count, then the tag.
void AppendSmallInteger(Bytes& data, std::uint8_t value) {
  // 42 becomes 2A 01 1F. The count is fixed at 1, so only values up to 255 fit.
  data.push_back(value);
  data.push_back(1);
  data.push_back(kPositiveInteger);
}

// Written in reverse, so that the first element ends up next to the closing tag: {2, 3} gives E5,
// 03 01 1F, 02 01 1F, D9.
Bytes ListOf(const std::vector<std::uint8_t>& values) {
  Bytes data{kEndTag};
  for (auto it = values.rbegin(); it != values.rend(); ++it) AppendSmallInteger(data, *it);
  data.push_back(kListTag);
  return data;
}

// The body goes in unchanged: the caller supplies the leading colons and the 0x0D line breaks.
Bytes ProgramData(const std::string& body) {
  // No arguments, the program's text, its flags and the program tag.
  Bytes data{kEndTag};
  data.insert(data.end(), body.begin(), body.end());
  data.push_back(0x00);
  data.push_back(0x00);
  data.push_back(0x08);
  data.push_back(kProgramTag);
  return data;
}

// Points outside the screen are dropped, so the drawing code needs no clipping. For x = 10, y = 2
// the byte is 2 * 30 + 1 = 61 and the mask 0x80 >> 2 = 0x20.
void SetPixel(Screen& screen, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(kScreenWidth) || y >= static_cast<int>(kScreenHeight)) return;
  const std::size_t index = static_cast<std::size_t>(y) * (kScreenWidth / 8) + static_cast<std::size_t>(x / 8);
  screen[index] = static_cast<std::uint8_t>(screen[index] | (0x80U >> (static_cast<unsigned>(x) % 8U)));
}

}  // namespace

// Each line starts with a space, and 0x0D stands between lines but not after the last: {"a", "b"}
// gives 00 01 20 61 0D 20 62 00 E0. No lines at all give 00 01 00 E0.
Bytes TextVariableData(const std::vector<std::string>& lines) {
  Bytes data{0x00, 0x01};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) data.push_back(0x0D);
    data.push_back(0x20);
    data.insert(data.end(), lines[i].begin(), lines[i].end());
  }
  data.push_back(0x00);
  data.push_back(kTextTag);
  return data;
}

// The first row sets the width for all; shorter rows are filled up with light pixels. No rows give
// a 0 by 0 picture.
Bytes PictureVariableData(const std::vector<std::string>& bits) {
  const std::size_t height = bits.size();
  const std::size_t width = height == 0 ? 0 : bits.front().size();
  // High byte first, unlike the words of a link packet: the 10 by 14 smiley starts 00 0A 00 0E.
  Bytes data{static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height & 0xFF),
             static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width & 0xFF)};
  for (const std::string& row : bits) {
    // Each row starts on a new byte. A row of 14 pixels takes two, with the last two bits clear:
    // "#...##..##...#" gives 8C C4.
    for (std::size_t x = 0; x < width; x += 8) {
      std::uint8_t byte = 0;
      for (std::size_t k = 0; k < 8 && x + k < row.size(); ++k) {
        if (row[x + k] == '#') byte = static_cast<std::uint8_t>(byte | (0x80U >> k));
      }
      data.push_back(byte);
    }
  }
  data.push_back(kPictureTag);
  return data;
}

std::vector<SimVariable> DemoVariables() {
  const std::vector<std::string> smiley = {
      "....######....",  //
      "..##......##..",  //
      ".#..........#.",  //
      "#...##..##...#",  //
      "#...##..##...#",  //
      "#............#",  //
      "#..#......#..#",  //
      ".#..######..#.",  //
      "..##......##..",  //
      "....######....",
  };
  return {
      {"main", "hello", kText,
       TextVariableData({"Hello from the demo TI-92!", "Vantora can receive, view and save", "this text variable."})},
      {"main", "smiley", kPicture, PictureVariableData(smiley)},
      {"main", "primes", kList, ListOf({2, 3, 5, 7, 11, 13})},
      {"main", "answer", kExpression, [] {
         Bytes data;
         AppendSmallInteger(data, 42);
         return data;
       }()},
      {"math", "area", kProgram, ProgramData(":area(r)\r:Prgm\r:Disp pi*r^2\r:EndPrgm")},
      {"math", "notes", kText, TextVariableData({"Circle: A = pi r^2", "Sphere: V = 4/3 pi r^3"})},
      {"games", "dice", kProgram, ProgramData(":dice()\r:Prgm\r:Disp rand(6)\r:EndPrgm")},
  };
}

Screen DemoScreen() {
  Screen screen{};
  constexpr int width = static_cast<int>(kScreenWidth);
  constexpr int height = static_cast<int>(kScreenHeight);
  // A frame, the axes and one period of a sine wave: the graph screen.
  for (int x = 0; x < width; ++x) {
    SetPixel(screen, x, 0);
    SetPixel(screen, x, height - 1);
    SetPixel(screen, x, height / 2);
  }
  for (int y = 0; y < height; ++y) {
    SetPixel(screen, 0, y);
    SetPixel(screen, width - 1, y);
    SetPixel(screen, width / 2, y);
  }
  for (int x = 1; x < width - 1; ++x) {
    // The angle runs from -pi at x = 1 to just under pi at x = 238, with 0 on the vertical axis.
    // Rows count downwards, so the sine is subtracted; y stays within 19 to 109, clear of the
    // frame.
    const double angle = 2.0 * std::numbers::pi * (x - width / 2) / (width - 2);
    const int y = height / 2 - static_cast<int>(std::lround(45.0 * std::sin(angle)));
    SetPixel(screen, x, y);
    // A second row makes the curve two pixels thick and sets it off from the axes.
    SetPixel(screen, x, y + 1);
  }
  for (int tick = 10; tick < width; tick += 20) {
    for (int d = -2; d <= 2; ++d) SetPixel(screen, tick, height / 2 + d);
  }
  return screen;
}

Bytes DemoMemoryImage() {
  Bytes image(6000);
  // i * 7 alone would repeat every 256 bytes; adding i / 256 makes each block differ from the
  // others, so byte 0 is 0 and byte 256 is 1.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
  return image;
}

void LoadDemoContent(VirtualTi92& calculator) {
  calculator.ClearVariables();
  for (const char* folder : {"main", "math", "games"}) calculator.AddFolder(folder);
  // The vector is a temporary that lives until the loop ends, so its elements can be moved from.
  for (SimVariable& variable : DemoVariables()) calculator.AddVariable(std::move(variable));
  calculator.SetRomVersion(kDemoRomVersion);
  calculator.SetScreen(DemoScreen());
  calculator.SetMemoryImage(DemoMemoryImage());
}

}  // namespace vantora::sim
