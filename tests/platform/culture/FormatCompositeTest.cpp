/*
 * Checks how FormatComposite fills a composite string from a list of arguments under a culture.
 * The tables of accepted strings run row by row through Fill, and the messages name the format so
 * that a failing row can be found. Malformed strings run through a table of their own, where the
 * call must throw an Error of kind Format.
 */
#include "platform/culture/FormatComposite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

// A bool converts implicitly to int, so a numeric constructor would take one unless FormatArg
// rules it out.
static_assert(!std::is_constructible_v<FormatArg, bool>, "a bool must not pass for a number");

struct CompositeCase {
  const char* culture = "";
  const char* format = "";
  std::vector<FormatArg> args{};
  const char* expected = "";
};

// The culture name is looked up for each row; the table also uses the empty name.
std::string Fill(const CompositeCase& c) { return FormatComposite(Culture::Get(c.culture), c.format, c.args); }

TEST(FormatCompositeTest, FillsItemsInTheCulture) {
  // Text ignores a numeric format, an empty argument prints nothing, and surplus arguments are
  // accepted. In "{1:+0;-0;0}" the sign picks the section, so -5 takes the second and gives "-5".
  // Under ro-RO, -0.06 with "0.0" rounds to "-0,1".
  const std::vector<CompositeCase> cases{
      {"es-ES", "{0:N0} Vode", {1000}, "1.000 Vode"},
      {"ro-RO", "{0:N0} Vode", {1000}, "1.000 Vode"},
      {"en-US", "{0:N0} Vode", {int64_t{1500}}, "1,500 Vode"},
      {"ro-RO",
       "Experiență: {0:F2}%\n{1:N0} / {2:N0}",
       {30.0, int64_t{3000000}, int64_t{10000000}},
       "Experiență: 30,00%\n3.000.000 / 10.000.000"},
      {"en-US",
       "{0}\n{1:F1} / {2:F1} MB · {3:F1} MB/s",
       {"Se descarcă", 12.5, 480.0, 3.2},
       "Se descarcă\n12.5 / 480.0 MB · 3.2 MB/s"},
      {"es-ES",
       "{0}\n{1:F1} / {2:F1} MB · {3:F1} MB/s",
       {std::string("Descargando"), 12.5, 480.0, 3.2},
       "Descargando\n12,5 / 480,0 MB · 3,2 MB/s"},
      {"ro-RO", "Efect {0}: {1:+0;-0;0}", {7, -5}, "Efect 7: -5"},
      {"en-US", "Ponei · {0}:{1:00}", {3, 7}, "Ponei · 3:07"},
      {"ro-RO", "Poziție: {0:0.0}, {1:0.0}", {12.34, -0.06}, "Poziție: 12,3, -0,1"},
      {"en-US", "Lungime: {0:F2} cm", {1234 / 100.0f}, "Lungime: 12.34 cm"},
      {"", "/build c {0} {1} {2} 0 0 {3}", {14, 1250.5, -3, 90}, "/build c 14 1250.5 -3 0 0 90"},
      {"en-US", "{1}{0}{1}", {"a", "b"}, "bab"},
      {"en-US", "{0:N2}", {"text"}, "text"},
      {"en-US", "{0:}", {1234}, "1234"},
      {"en-US", "no items", {}, "no items"},
      {"en-US", "", {1}, ""},
      {"en-US", "{0}", {FormatArg()}, ""},
  };
  for (const CompositeCase& c : cases) EXPECT_EQ(Fill(c), c.expected) << c.culture << " " << c.format;
}

TEST(FormatCompositeTest, PadsToTheAlignmentInUtf16Units) {
  // A positive width pads on the left, a negative one on the right, and longer text is kept whole.
  // "șa" is three UTF-8 bytes but two UTF-16 units, so width 4 adds two spaces; the emoji is four
  // bytes and also two units.
  const std::vector<CompositeCase> cases{
      {"en-US", "[{0,5}]", {42}, "[   42]"},
      {"en-US", "[{0,-5}]", {42}, "[42   ]"},
      {"en-US", "[{0,3}]", {12345}, "[12345]"},
      {"en-US", "[{0,10:N2}]", {1234.5}, "[  1,234.50]"},
      {"en-US", "[{0,-10:N2}|]", {1234.5}, "[1,234.50  |]"},
      {"ro-RO", "[{0,4}]", {"șa"}, "[  șa]"},
      {"en-US", "[{0,4}]", {"\U0001F600"}, "[  \U0001F600]"},
      {"en-US", "[{0 , -4 :D2}]", {7}, "[07  ]"},
      {"en-US", "[{0,0}]", {7}, "[7]"},
  };
  for (const CompositeCase& c : cases) EXPECT_EQ(Fill(c), c.expected) << c.format;
  // 1000 is the widest alignment accepted; 1001 is among the misfits below.
  EXPECT_EQ(FormatComposite(Culture::Invariant(), "[{0,1000}]", {""}), "[" + std::string(1000, ' ') + "]");
}

TEST(FormatCompositeTest, TurnsDoubledBracesIntoLiterals) {
  // Read from the left: "{{" gives a brace, "{0}" gives 5, and "}}" gives the closing brace.
  EXPECT_EQ(FormatComposite(Culture::Invariant(), "{{{0}}}", {5}), "{5}");
  EXPECT_EQ(FormatComposite(Culture::Invariant(), "}}{{", {}), "}{");
  EXPECT_EQ(FormatComposite(Culture::Invariant(), "{{0}}", {5}), "{0}");
  EXPECT_EQ(FormatComposite(Culture::Invariant(), "a{{{{b", {}), "a{{b");
}

TEST(FormatCompositeTest, RejectsEveryMisfit) {
  struct Misfit {
    const char* format = "";
    std::vector<FormatArg> args{};
  };
  // The 20-digit index does not fit even in 64 bits, so parsing must reject it rather than wrap to
  // a valid index.
  const std::vector<Misfit> misfits{
      {"{", {1}},
      {"{0", {1}},
      {"{0,", {1}},
      {"{0,5", {1}},
      {"{0:N0", {1}},
      {"tail {0} {", {1}},
      {"}", {1}},
      {"a}b", {1}},
      {"{x}", {1}},
      {"{-1}", {1}},
      {"{ 0}", {1}},
      {"{}", {1}},
      {"{0,}", {1}},
      {"{0,-}", {1}},
      {"{0,5x}", {1}},
      {"{0 x}", {1}},
      {"{0:{}", {1}},
      {"{0:N0}}", {1}},
      {"{1}", {1}},
      {"{0}", {}},
      {"{1000000}", {1}},
      {"{99999999999999999999}", {1}},
      {"{0,1001}", {1}},
      {"{0:D}", {1.5}},
      {"{0:F100}", {1.5}},
      {"{0:X}", {1}},
  };
  for (const Misfit& misfit : misfits) {
    // EXPECT_THROW would check the type alone; catching the error lets its kind be checked too.
    try {
      FormatComposite(Culture::Get("en-US"), misfit.format, misfit.args);
      ADD_FAILURE() << "\"" << misfit.format << "\" was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Format) << misfit.format;
    }
  }
}

}  // namespace
}  // namespace Kelvox::Platform
