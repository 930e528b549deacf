/*
 * Builds links to the vendor's web pages from a host fixed at build time.
 */
#include "dialogs/WebAddress.h"

#ifndef HALOVANE_WEB_HOST
// The empty default makes WebPageUrl return an empty string.
#define HALOVANE_WEB_HOST ""
#endif

std::string_view VendorWebHost()
{
    return HALOVANE_WEB_HOST;
}

std::string WebPageUrl(std::string_view Host, std::string_view Path, std::string_view LangCode)
{
    if (Host.empty())
        return {};
    std::string Url = "https://";
    Url += Host;
    Url += Path;
    Url += "?lang=";
    Url += LangCode;
    return Url;
}
