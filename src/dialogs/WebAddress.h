#pragma once

#include <string>
#include <string_view>

// The web host of the vendor's pages, set at build time (empty when none is configured).
std::string_view VendorWebHost();

// "https://" + Host + Path + "?lang=" + LangCode; empty when Host is empty, so no page is
// opened on a build without a configured host.
std::string WebPageUrl(std::string_view Host, std::string_view Path, std::string_view LangCode);
