/*
 * Gathers load errors, keeping each distinct one once, and renders them as text in which an empty
 * file or location leaves no stray colon.
 */
#include "engine/assets/load_result.h"

#include <algorithm>

namespace airlift {

std::string LoadError::Text() const {
  std::string text;
  if (!file.empty()) text += file + ": ";
  if (!where.empty()) text += where + ": ";
  return text + message;
}

void LoadResult::Add(LoadError error) {
  if (std::find(errors.begin(), errors.end(), error) != errors.end()) return;
  errors.push_back(std::move(error));
}

// Goes through the single Add, so duplicates are dropped here too.
void LoadResult::Add(const std::vector<LoadError>& more) {
  for (const LoadError& e : more) Add(e);
}

std::string LoadResult::Text() const {
  std::string text;
  for (const LoadError& e : errors) text += e.Text() + "\n";
  return text;
}

}  // namespace airlift
