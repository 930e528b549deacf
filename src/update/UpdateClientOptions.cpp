/*
 * Fills the service address and signing key from build-time settings; every other option keeps its
 * default.
 */
#include "update/UpdateClientOptions.h"

#include "update/UpdateBuildSettings.h"

TUpdateClientOptions TUpdateClientOptions::FromBuildSettings()
{
    TUpdateClientOptions options;
    options.ServiceUrl = HALOVANE_UPDATE_URL_VALUE;
    options.SignKey = HALOVANE_UPDATE_KEY_VALUE;
    return options;
}
