// Print formats come from files and dialogs: every format gives a text and
// none reads a value that was not passed.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "reports/FormatReportValue.h"

namespace ferrolyn {
namespace {

TEST(FormatReportValue, AppliesOneCheckedConversionAmidText) {
    struct Case {
        const char* format;
        ReportValue value;
        const char* text;
    };
    const Case cases[] = {
        {"%10.1f", 12345.678, "   12345.7"},
        {"%-8s", std::string("NNNNNN"), "NNNNNN  "},
        {"%s", std::string("TOTAL"), "TOTAL"},
        {"Vol %6.2f L", 3.14159, "Vol   3.14 L"},
        {"%05d", 42.9, "00042"},
        {"%+d", 7.0, "+7"},
        {"%x", 255.0, "ff"},
        {"%#o", 8.0, "010"},
        {"%lu", 12.0, "12"},
        {"%lld", -3.0, "-3"},
        {"%hd", 70000.0, "70000"},
        {"%e", 1500.0, "1.500000e+03"},
        {"%G", 0.0001, "0.0001"},
        {"%.3s", std::string("abcdef"), "abc"},
        {"%5s", std::string("Итог"), " Итог"},  // width counts characters
        {"100%% %d", 5.0, "100% 5"},
        // A number through "%s", a text through a number.
        {"%s", 99999.0, "99999"},
        {"%d", std::string("12 pcs"), "12"},
        {"%.1f", std::string("none"), "0.0"},
        // Integers saturate instead of wrapping or trapping.
        {"%d", 1e30, "9223372036854775807"},
        {"%d", -1e30, "-9223372036854775808"},
        {"%d", std::nan(""), "0"},
        // Anything else is shown as it stands.
        {"%d%s", 1.0, "%d%s"},
        {"%n", 1.0, "%n"},
        {"%p", 1.0, "%p"},
        {"%*d", 1.0, "%*d"},
        {"%.*f", 1.0, "%.*f"},
        {"%999d", 1.0, "%999d"},
        {"%", 1.0, "%"},
        {"%l", 1.0, "%l"},
        {"plain", 1.0, "plain"},
        {"", 1.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatReportValue(c.format, c.value), c.text);
    }
}

TEST(FormatReportValue, IgnoresTheUserInterfaceLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(FormatReportValue("%.2f", 1.5), "1.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatReportValue, WidestFieldsAreNotCut) {
    EXPECT_EQ(FormatReportValue("%255d", 1.0).size(), 255u);
    EXPECT_EQ(FormatReportValue("%.255f", 1e308).size(), 309u + 1 + 255);
    EXPECT_EQ(FormatReportValue("%s", std::string(5000, 'N')).size(), 5000u);
}

}  // namespace
}  // namespace ferrolyn
