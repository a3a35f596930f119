/*
 * Builds endpoint addresses from the configured base and starts form posts to them.
 */
#include "game/core/BackendService.h"

#include "game/core/LMRSettings.h"

std::string BackendService::Url(std::string_view path) {
  std::string url = LMRSettings::GetBackendURL();
  while (!url.empty() && url.back() == '/') url.pop_back();
  // No separator is added, so `path` must bring its own leading '/'.
  url.append(path);
  return url;
}

std::shared_ptr<engine::WebRequest> BackendService::Post(std::string_view path,
                                                         const engine::WebRequest::Fields& fields) {
  return engine::WebRequest::Post(Url(path), fields);
}
