// The download address check and the installer's file name.
#include <gtest/gtest.h>

#include "commands/update_detail.hpp"
#include "support/turkish_locale.hpp"

namespace tavrix::commands::update_detail {
namespace {

constexpr const char* kBase = "https://updates.example.com";

TEST(ResolveDownload, AcceptsOnlyTheServersOriginBelowDownloads) {
    struct Case {
        const char* url;
        const char* request;  // nullptr: refused
        const char* signature;
        const char* file;
    };
    const Case cases[] = {
        {"https://updates.example.com/downloads/Tavrix_0.14.0.exe", "https://updates.example.com/downloads/Tavrix_0.14.0.exe",
         "https://updates.example.com/downloads/Tavrix_0.14.0.exe.sig", "Tavrix_0.14.0.exe"},
        {"HTTPS://Updates.Example.COM:443/downloads/a.exe", "https://Updates.Example.COM:443/downloads/a.exe",
         "https://Updates.Example.COM:443/downloads/a.exe.sig", "a.exe"},
        {"https://updates.example.com/downloads/Tavrix Setup.exe",
         "https://updates.example.com/downloads/Tavrix%20Setup.exe",
         "https://updates.example.com/downloads/Tavrix%20Setup.exe.sig", "Tavrix Setup.exe"},
        {"https://updates.example.com/downloads/./old/../a.exe?channel=beta#top",
         "https://updates.example.com/downloads/a.exe?channel=beta",
         "https://updates.example.com/downloads/a.exe.sig?channel=beta", "a.exe"},
        {"https://someone:secret@updates.example.com/downloads/a.exe", "https://updates.example.com/downloads/a.exe",
         "https://updates.example.com/downloads/a.exe.sig", "a.exe"},
        {"https://updates.example.com/downloads/", "https://updates.example.com/downloads/",
         "https://updates.example.com/downloads/.sig", "tavrix-update.exe"},
        {"https://updates.example.com/downloads/sub/b.exe", "https://updates.example.com/downloads/sub/b.exe",
         "https://updates.example.com/downloads/sub/b.exe.sig", "b.exe"},
        // A percent-encoded dot is a dot: its dot segments are removed like literal ones.
        {"https://updates.example.com/downloads/sub/%2E%2e/a.exe", "https://updates.example.com/downloads/a.exe",
         "https://updates.example.com/downloads/a.exe.sig", "a.exe"},
        {"https://updates.example.com/downloads/Tavrix%2e0.14.exe?v=%2e%2e", "https://updates.example.com/downloads/Tavrix.0.14.exe?v=%2e%2e",
         "https://updates.example.com/downloads/Tavrix.0.14.exe.sig?v=%2e%2e", "Tavrix.0.14.exe"},
        // Refused: another host, user info that hides another host, a path that leaves /downloads/, another
        // scheme or port, no absolute address.
        {"https://updates.example.com.evil/downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com@evil.example/downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com\\@evil.example/downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/../a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/sub/../../a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/%2e%2e/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/%2E%2E/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/.%2e/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/sub/%2e%2e/%2e%2e/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads/%2e%2e", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloads", nullptr, nullptr, nullptr},
        {"https://updates.example.com/downloadsx/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/Downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com//downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com/a.exe", nullptr, nullptr, nullptr},
        {"http://updates.example.com/downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com:8443/downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://updates.example.com./downloads/a.exe", nullptr, nullptr, nullptr},
        {"https://evil.example/downloads/a.exe", nullptr, nullptr, nullptr},
        {"ftp://updates.example.com/downloads/a.exe", nullptr, nullptr, nullptr},
        {"/downloads/a.exe", nullptr, nullptr, nullptr},
        {"updates.example.com/downloads/a.exe", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = resolve_download(kBase, c.url);
        if (c.request == nullptr) {
            ASSERT_FALSE(r) << r->url;
            EXPECT_EQ(r.error(), "Refused update address outside the update server's downloads");
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->url, c.request);
        EXPECT_EQ(r->signature_url, c.signature);
        EXPECT_EQ(r->file_name, c.file);
    }
}

class UpdateAddressUnderTurkish : public test::TurkishLocaleTest {};

// Scheme and host compare in ASCII whatever the locale: "I" is still "i" under Turkish.
TEST_F(UpdateAddressUnderTurkish, OriginsFoldInAscii) {
    auto r = resolve_download("https://dist.tavrix.io", "HTTPS://DIST.TAVRIX.IO/downloads/a.exe");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->file_name, "a.exe");
    EXPECT_FALSE(resolve_download("https://dist.tavrix.io", "https://D\xC4\xB0ST.TAVR\xC4\xB0X.\xC4\xB0O/downloads/a.exe"));
}

TEST(ResolveDownload, RefusesEverythingWhenTheBaseIsNotAnHttpsOrigin) {
    for (const char* base : {"http://updates.example.com", "", "updates.example.com"}) {
        SCOPED_TRACE(base);
        EXPECT_FALSE(resolve_download(base, std::string(base) + "/downloads/a.exe"));
    }
}

TEST(InstallerFileName, TakesAPlainLastSegmentOrTheFallback) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/downloads/Tavrix_0.14.0.exe", "Tavrix_0.14.0.exe"},
        {"/downloads/Tavrix%20Setup%20-%201.exe", "Tavrix Setup - 1.exe"},
        {"/downloads/setup", "setup"},
        {"/downloads/...", "..."},
        {"/downloads/", "tavrix-update.exe"},
        {"/downloads/.", "tavrix-update.exe"},
        {"/downloads/%2E%2E", "tavrix-update.exe"},
        {"/downloads/%2e", "tavrix-update.exe"},
        {"/downloads/a%2Fb.exe", "tavrix-update.exe"},
        {"/downloads/a%5Cb.exe", "tavrix-update.exe"},
        {"/downloads/..\\a.exe", "tavrix-update.exe"},
        {"/downloads/a%00.exe", "tavrix-update.exe"},
        {"/downloads/%c3%a9.exe", "tavrix-update.exe"},
        {"/downloads/a%2", "tavrix-update.exe"},
        {"/downloads/a%zz", "tavrix-update.exe"},
        {"/downloads/a:b.exe", "tavrix-update.exe"},
        {"/downloads/a~b.exe", "tavrix-update.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(installer_file_name(c.path), c.name);
    }
}

}  // namespace
}  // namespace tavrix::commands::update_detail
