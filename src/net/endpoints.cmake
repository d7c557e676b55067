# The launcher's outside-service addresses and keys, fixed at build time. The public services
# (Mojang, Fabric, Microsoft, Xbox Live, Minecraft services, Modrinth) default to their real
# addresses. The network's own values (content server, site, updater, keys, ids) are
# placeholders on reserved hosts; a release build sets them, for example
#   cmake -DDAREDOVE_CONTENT_SERVER=https://<content host> ...
set(DAREDOVE_CONTENT_SERVER "https://content.brisel.example" CACHE STRING "Content server base address")
set(DAREDOVE_SITE "https://brisel.example" CACHE STRING "The network's web site address")
set(DAREDOVE_MOJANG_PISTON_META "https://piston-meta.mojang.com" CACHE STRING "Mojang version metadata base address")
set(DAREDOVE_MOJANG_LAUNCHER_META "https://launchermeta.mojang.com" CACHE STRING "Mojang launcher metadata base address")
set(DAREDOVE_MOJANG_RESOURCES "https://resources.download.minecraft.net" CACHE STRING "Mojang asset objects base address")
set(DAREDOVE_MOJANG_TEXTURES "https://textures.minecraft.net" CACHE STRING "Mojang skin textures base address")
set(DAREDOVE_FABRIC_META "https://meta.fabricmc.net" CACHE STRING "Fabric metadata base address")
set(DAREDOVE_MICROSOFT_LOGIN "https://login.microsoftonline.com" CACHE STRING "Microsoft identity platform base address")
set(DAREDOVE_XBOX_USER_AUTH "https://user.auth.xboxlive.com" CACHE STRING "Xbox Live user authentication base address")
set(DAREDOVE_XSTS_AUTH "https://xsts.auth.xboxlive.com" CACHE STRING "Xbox Live XSTS base address")
set(DAREDOVE_MINECRAFT_SERVICES "https://api.minecraftservices.com" CACHE STRING "Minecraft services base address")
set(DAREDOVE_MODRINTH_API "https://api.modrinth.com/v2" CACHE STRING "Modrinth API v2 base address (path /v2, no trailing slash)")
set(DAREDOVE_MODRINTH_SITE "https://modrinth.com/" CACHE STRING "Modrinth web site root (ending in /)")
set(DAREDOVE_UPDATER "https://content.brisel.example" CACHE STRING "Launcher update manifest base address")
# A placeholder key whose secret half was never kept: nothing verifies against it.
set(DAREDOVE_CATALOGUE_PUBLIC_KEY "COAkc7ok0DO+W6wNH2JkNGUaeYkNMXtGe8Plzsu35RE=" CACHE STRING "Catalogue Ed25519 public key (Base64)")
# A placeholder minisign key (Base64 of the two-line public-key file) whose secret half was
# never kept: nothing verifies against it.
set(DAREDOVE_UPDATER_PUBLIC_KEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTE4QTcyQjE1REVEODI1NgpSV1JXZ3UxZHNYS0tFZFVCTHBNcjNQN3NLVGhuZTNjdnE3c0xoQ0ZSL3BjbVAxdTk1THl3bVJvYwo="
    CACHE STRING "Self-update minisign public key (Base64 of the public-key file)")
set(DAREDOVE_DISCORD_APPLICATION_ID "" CACHE STRING "Discord application id")
set(DAREDOVE_DISCORD_INVITE "https://discord.brisel.example" CACHE STRING "The network's Discord invite address")
set(DAREDOVE_PLAY_HOST "play.brisel.example" CACHE STRING "The network's play host shown on Discord")
# The Microsoft sign-in: the launcher's registered client id and the Xbox Live chain's values.
set(DAREDOVE_MICROSOFT_CLIENT_ID "00000000-0000-0000-0000-000000000000" CACHE STRING "Microsoft OAuth client id")
# The Xbox Live values are public constants of those services, the same for every launcher. Build
# folders configured before they had these defaults cached placeholders on reserved hosts, which
# no service answers: those are dropped so that the real values apply.
foreach(variable DAREDOVE_XBOX_SITE_NAME DAREDOVE_XBOX_RELYING_PARTY
                 DAREDOVE_MINECRAFT_RELYING_PARTY DAREDOVE_XBOX_WEB_SITE)
    if("${${variable}}" MATCHES "\\.example/?$")
        unset(${variable} CACHE)
    endif()
endforeach()
set(DAREDOVE_XBOX_SITE_NAME "user.auth.xboxlive.com" CACHE STRING "Xbox Live site name")
set(DAREDOVE_XBOX_RELYING_PARTY "http://auth.xboxlive.com" CACHE STRING "Xbox Live relying party")
set(DAREDOVE_MINECRAFT_RELYING_PARTY "rp://api.minecraftservices.com/" CACHE STRING "Minecraft services relying party")
set(DAREDOVE_XBOX_WEB_SITE "xbox.com" CACHE STRING "Domain of the Xbox web site named in sign-in errors")

# The update manifest and installers are only ever fetched over https.
if(NOT DAREDOVE_UPDATER MATCHES "^https://")
    message(FATAL_ERROR "DAREDOVE_UPDATER must be an https address")
endif()

# Every core library has this folder on its include path (src/CMakeLists.txt).
configure_file(${CMAKE_CURRENT_LIST_DIR}/endpoints_build.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/net/endpoints_build.hpp @ONLY)
