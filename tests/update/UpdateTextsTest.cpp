#include "update/UpdateTexts.h"

#include <gtest/gtest.h>

TEST(UpdateErrors, OwnErrorsAreRecognisedWithTheirValuesAndOthersPassThrough)
{
    struct TCase {
        std::string Error;
        TUpdateError Code;
        std::vector<std::string> Details;
    };
    const TCase Cases[] = {
        {DOWNLOAD_CANCELLED_TEXT, TUpdateError::ueDownloadCancelled, {}},
        {NO_SERVICE_ADDRESS_TEXT, TUpdateError::ueNoServiceAddress, {}},
        {UPDATE_CANCELLED_TEXT, TUpdateError::ueUpdateCancelled, {}},
        {"安装包大小不匹配，期望=4294967299 实际=3",
         TUpdateError::ueSizeMismatch,
         {"4294967299", "3"}},
        {"安装包大小不匹配，期望=4 实际=-1", TUpdateError::ueSizeMismatch, {"4", "-1"}},
        {"未找到 UpgradeStarter", TUpdateError::ueUpdaterMissing, {"UpgradeStarter"}},
        // The service's own message, a transfer error and near misses stay as they are.
        {"维护中", TUpdateError::ueOther, {}},
        {"HTTP 503: 稍后再试", TUpdateError::ueOther, {}},
        {"安装包大小不匹配，期望=4 实际=", TUpdateError::ueOther, {}},
        {"安装包大小不匹配，期望=x 实际=3", TUpdateError::ueOther, {}},
        {std::string(CHECK_FAILED_TEXT) + " ", TUpdateError::ueOther, {}},
        {"未找到 ", TUpdateError::ueOther, {}},
        {"", TUpdateError::ueOther, {}},
    };
    for (const TCase& C : Cases) {
        const TUpdateErrorParts Parts = ClassifyUpdateError(C.Error);
        EXPECT_EQ(Parts.Code, C.Code) << C.Error;
        EXPECT_EQ(Parts.Details, C.Details) << C.Error;
    }
}
