#pragma once
// Tests that run under the Turkish locale, as the desktop program does for a Turkish user (GTK takes the locale
// from the environment): there <cctype> does not fold "I" to "i" nor "i" to "I", and numbers have a decimal
// comma. The C locale and the C++ global locale are set before the test and put back after it.
//
//   class HeaderNames : public test::TurkishLocaleTest {};
//   TEST_F(HeaderNames, FoldInAscii) { ... }
//
//   // in a fixture of its own: SetUp() { test::enter(locale_); }, TearDown() { locale_.restore(); }
//
// The locale must be installed (scripts/install-deps builds it): without it the test fails, unless
// TAVRIX_TESTS_MAY_SKIP_LOCALES is set in the environment, and then it is skipped.
#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

#include <gtest/gtest.h>

namespace tavrix::test {

inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

// The C and C++ global locales set to Turkish until restore() or the end of this value.
class TurkishLocale {
public:
    TurkishLocale() = default;
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;
    ~TurkishLocale() { restore(); }

    // False when the locale is not installed (nothing changed then).
    bool set() {
        if (set_) return true;
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_c_ = current ? current : "C";
        if (!std::setlocale(LC_ALL, kTurkishLocale)) return false;
        set_ = true;
        saved_cpp_ = std::locale::global(std::locale(kTurkishLocale));
        return true;
    }

    void restore() {
        if (!set_) return;
        set_ = false;
        std::locale::global(saved_cpp_);
        std::setlocale(LC_ALL, saved_c_.c_str());
    }

private:
    bool set_ = false;
    std::string saved_c_;
    std::locale saved_cpp_;
};

// For a fixture's SetUp: sets the locale, or fails the test (skips it when the environment allows that).
inline void enter(TurkishLocale& locale) {
    if (locale.set()) return;
    if (std::getenv("TAVRIX_TESTS_MAY_SKIP_LOCALES")) GTEST_SKIP() << "the locale " << kTurkishLocale << " is not installed";
    GTEST_FAIL() << "the locale " << kTurkishLocale
                 << " is not installed: scripts/install-deps builds it (TAVRIX_TESTS_MAY_SKIP_LOCALES=1 skips these "
                    "tests instead)";
}

class TurkishLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { enter(locale_); }
    void TearDown() override { locale_.restore(); }

private:
    TurkishLocale locale_;
};

}  // namespace tavrix::test
