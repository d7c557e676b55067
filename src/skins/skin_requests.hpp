// The requests of a skin and cape change: obtaining the image (a PNG data URL, or a download from
// the skin-texture host), the skin upload as a multipart form, the cape requests, and the
// classification of the Minecraft services' answers. Every request is bounded in time, so a
// stalled service ends as a network error instead of holding the session forever.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "skins/skin_error.hpp"

namespace daredove {

// How long one request of a skin change may take, whatever the service does.
inline constexpr std::chrono::seconds kSkinRequestLimit{30};
// The largest accepted skin image: a longer download is stopped there and refused.
inline constexpr std::size_t kMaxSkinDownload = 262'144;

// The client of a skin change: no User-Agent of the launcher, every exchange bounded.
HttpClient skin_http_client(std::chrono::milliseconds limit = kSkinRequestLimit);

// The host name of the skin-texture server, lower-cased: the host of `mojang_textures`.
std::string texture_host(const Endpoints& endpoints);

// The image of a `texture` argument, not yet checked as a skin. A data URL ("data:image/png;base64,"
// exactly) is decoded; anything else must be an http or https address on the texture host,
// without user information (NotASkin otherwise, before any request), and is downloaded: a
// failure or a status from 400 to 599 is Network, a body past `kMaxSkinDownload` NotASkin.
std::expected<std::vector<std::uint8_t>, SkinError> obtain_skin_image(std::string_view texture,
                                                                      const HttpClient& client,
                                                                      std::string_view texture_host);

// The skin and cape requests' answers are bounded like the sign-in's (`kAuthAnswerLimit`): a
// longer one is Network.
// 429: TooManyChanges; another status outside 200-299: Refused; a 2xx body that is not JSON,
// or a request that failed: Network. Otherwise the new profile document.
std::expected<nlohmann::json, SkinError> check_skin_response(const Result<HttpResponse>& answer);

// POST <profile>/skins: the text field `variant` and the file field `file` ("skin.png",
// "image/png") holding the image bytes as they are.
HttpRequest skin_upload_request(const Endpoints& endpoints, std::string_view token,
                                std::string_view model, std::span<const std::uint8_t> image);
// PUT <profile>/capes/active with {"capeId": id}.
HttpRequest cape_show_request(const Endpoints& endpoints, std::string_view token,
                              std::string_view cape_id);
// DELETE <profile>/capes/active.
HttpRequest cape_hide_request(const Endpoints& endpoints, std::string_view token);

}  // namespace daredove
