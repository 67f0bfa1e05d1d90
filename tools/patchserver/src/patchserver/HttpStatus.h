#pragma once
// The HTTP statuses the patch server answers with, named once for the server and its access rules.

namespace Kelvox::PatchServer::HttpStatus {

constexpr int kOk = 200;
constexpr int kPartial = 206;
constexpr int kFirstRedirect = 300;
constexpr int kFirstClientError = 400;
constexpr int kBadRequest = 400;
constexpr int kUnauthorized = 401;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kRangeNotSatisfiable = 416;

}  // namespace Kelvox::PatchServer::HttpStatus
