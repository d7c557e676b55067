#include "net/endpoints.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

// The Xbox Live chain's values are the services' own constants: the built program must carry
// them, or no sign-in can succeed.
TEST(ProductionEndpoints, CarryTheRealXboxLiveValues) {
    const Endpoints built = production_endpoints();
    EXPECT_EQ(built.xbox_user_auth, "https://user.auth.xboxlive.com");
    EXPECT_EQ(built.xsts_auth, "https://xsts.auth.xboxlive.com");
    EXPECT_EQ(built.minecraft_services, "https://api.minecraftservices.com");
    EXPECT_EQ(built.xbox_site_name, "user.auth.xboxlive.com");
    EXPECT_EQ(built.xbox_relying_party, "http://auth.xboxlive.com");
    EXPECT_EQ(built.minecraft_relying_party, "rp://api.minecraftservices.com/");
    EXPECT_EQ(built.xbox_web_site, "xbox.com");
}

}  // namespace
}  // namespace daredove
