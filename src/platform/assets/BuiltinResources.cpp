/*
 * Finds files below a root folder by asset name and turns them into assets whose type tag passes a
 * filter. A lookup checks the name, takes its candidates from the index and tries them in order;
 * the first that can be read, converted and created is returned and kept in byFile_. Later lookups
 * of that file get the same object. Creating an asset receives this source, so loads can nest, and
 * the index may grow while an outer lookup is still using it.
 */
#include "platform/assets/BuiltinResources.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "platform/assets/AssetFactory.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

namespace fs = std::filesystem;

// Built-in files are small; a huge one is a mistake, not a resource.
constexpr std::uintmax_t kMaxResourceBytes = 256ull << 20;
constexpr std::string_view kRuntimeFontFamily = "LiberationSans";

// Compares path text alone and follows no links; InsideRoot does that. The slashes come out
// forward on every platform, so root "res" and file "res/ui/a.x" give "ui/a.x".
std::string Relative(const fs::path& file, const fs::path& root) {
  return file.lexically_relative(root).generic_string();
}

// Gives false for a missing file, one over the size limit or a read that throws Error. The length
// is checked before the resize, so an oversized file costs no memory.
bool ReadFile(const fs::path& file, std::string& out) {
  try {
    const std::unique_ptr<FileStream> stream = FileStream::TryOpenRead(file, Refused::AsMissing);
    if (!stream || static_cast<std::uintmax_t>(stream->Length()) > kMaxResourceBytes) return false;
    out.resize(static_cast<size_t>(stream->Length()));
    stream->ReadAt(0, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
    return true;
  } catch (const Error&) {
    return false;
  }
}

// A folder as the index spells the names below it: "" for the root, else "a/b/".
std::string FolderPrefix(const std::string& folder) {
  // Normalizing turns "a//b/." into "a/b/"; the slashes are then stripped and exactly one is put
  // back.
  std::string prefix = fs::path(folder).lexically_normal().generic_string();
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // A path such as "./" normalizes to ".", which means the root and must not become a "./" prefix,
  // since no indexed name would match it.
  if (prefix == ".") prefix.clear();
  return prefix.empty() ? prefix : prefix + '/';
}

}  // namespace

// Of several files with one name, the earlier extension of the type table first, then the file name.
bool BuiltinResources::InLoadOrder(const Candidate& a, const Candidate& b) {
  return a.kind.rank != b.kind.rank ? a.kind.rank < b.kind.rank : a.file < b.file;
}

BuiltinResources::BuiltinResources(fs::path root)
    : root_(std::move(root)), runtimeFont_(std::make_shared<FontAsset>(std::string(kRuntimeFontFamily))) {
  // This font comes from no file, so it gets its name and tag here. It enters neither index_ nor
  // byFile_; a Load by this name still searches the files.
  AssetFactory::Identify(*runtimeFont_, kRuntimeFontName, FontAsset::kTag);
}

// Resolves links in both paths before comparing, so a link below root /r that points to /x/f gives
// "../x/f" and is refused. The root is resolved as well, or a root that is itself a link would
// make its own files look outside. An empty result means no relative path exists, as between two
// drives.
bool BuiltinResources::InsideRoot(const fs::path& file) const {
  std::error_code error;
  const fs::path root = fs::weakly_canonical(root_, error);
  const fs::path real = fs::weakly_canonical(file, error);
  if (error) return false;
  const fs::path relative = real.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

BuiltinResources::Index& BuiltinResources::Listing() const {
  if (index_) return *index_;
  // Set before the walk, so a root that cannot be listed leaves an empty index and is not walked
  // again.
  index_.emplace();
  std::error_code error;
  for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    if (auto kind = ResourceTypes::Classify(Relative(it->path(), root_))) {
      // Copied, not moved, because the candidate keeps its own name for creating the asset.
      std::string name = kind->name;
      (*index_)[std::move(name)].push_back(Candidate{it->path(), std::move(*kind)});
    }
  }
  for (auto& [name, candidates] : *index_) std::ranges::sort(candidates, InLoadOrder);
  return *index_;
}

// Looks at the direct entries of one folder: for "ui/icons/ok" that is ui/icons below the root.
// The whole classified name must match, and a folder that does not exist gives an empty list.
std::vector<BuiltinResources::Candidate> BuiltinResources::ListFolderOf(std::string_view name) const {
  std::vector<Candidate> candidates;
  const fs::path folder = (root_ / fs::path(std::string(name))).parent_path();
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const auto kind = ResourceTypes::Classify(Relative(it->path(), root_));
    if (kind && kind->name == name) candidates.push_back(Candidate{it->path(), *kind});
  }
  std::ranges::sort(candidates, InLoadOrder);
  return candidates;
}

// The name is checked before ListFolderOf builds a path from it. The returned pointer stays good
// when names are added later, since a std::map does not move its nodes; nested loads rely on this.
// A miss is not recorded, so the next lookup lists the folder again.
const std::vector<BuiltinResources::Candidate>* BuiltinResources::CandidatesFor(std::string_view name) const {
  if (!AssetNames::IsConfined(name)) return nullptr;
  Index& index = Listing();
  if (const auto listed = index.find(name); listed != index.end()) return &listed->second;
  std::vector<Candidate> late = ListFolderOf(name);
  if (late.empty()) return nullptr;
  return &index.emplace(std::string(name), std::move(late)).first->second;
}

bool BuiltinResources::Contains(std::string_view name) const { return CandidatesFor(name) != nullptr; }

std::shared_ptr<Asset> BuiltinResources::LoadCandidate(const Candidate& candidate, TagFilter fits) {
  // The tag of a data file is known only after conversion, so its filter waits until then; other
  // files are turned down here without being opened.
  const bool dataFile = candidate.kind.tag == ResourceTypes::kDataTag;
  if (!dataFile && !fits(candidate.kind.tag)) return nullptr;
  // The key keeps the extension, so two files that share a name are cached apart.
  const std::string key = Relative(candidate.file, root_);
  if (const auto cached = byFile_.find(key); cached != byFile_.end()) {
    // A cached asset must still pass this caller's filter, as it may have been loaded as another
    // type.
    return fits(cached->second->Tag()) ? cached->second : nullptr;
  }
  if (!InsideRoot(candidate.file)) {
    Log::Warning(fmt::format("Resource {} leads outside the resources folder and is ignored.", key));
    return nullptr;
  }
  std::string bytes;
  if (!ReadFile(candidate.file, bytes)) {
    Log::Warning(fmt::format("Resource {} could not be read.", key));
    return nullptr;
  }
  std::string problem;
  std::optional<ResourceTypes::Blob> blob = ResourceTypes::Convert(candidate.kind, std::move(bytes), problem);
  if (!blob) {
    Log::Warning(fmt::format("Resource {} loads as null: {}.", key, problem));
    return nullptr;
  }
  if (dataFile && !fits(blob->tag)) return nullptr;
  std::shared_ptr<Asset> asset = AssetFactory::Create(candidate.kind.name, blob->tag, std::move(blob->bytes), *this);
  // Only successes are stored; a file that gave null is tried again at the next lookup.
  if (asset) byFile_.emplace(key, asset);
  return asset;
}

// Of several files with one name, the first that loads as the type asked for.
std::shared_ptr<Asset> BuiltinResources::LoadFirst(const std::vector<Candidate>* candidates, TagFilter fits) {
  if (candidates == nullptr) return nullptr;
  for (const Candidate& candidate : *candidates) {
    if (auto asset = LoadCandidate(candidate, fits)) return asset;
  }
  return nullptr;
}

// CandidatesFor refuses such names too, but silently, as Contains needs; the check here adds the
// warning.
std::shared_ptr<Asset> BuiltinResources::LoadMatching(std::string_view name, TagFilter fits) {
  if (!AssetNames::IsConfined(name)) {
    Log::Warning(fmt::format("Resource name '{}' is not allowed.", AssetNames::Printable(name)));
    return nullptr;
  }
  return LoadFirst(CandidatesFor(name), fits);
}

std::vector<std::shared_ptr<Asset>> BuiltinResources::LoadAllMatching(std::string_view folder, TagFilter fits) {
  std::vector<std::shared_ptr<Asset>> found;
  // Trailing slashes go before the name check, so "ui/" is judged as "ui", and "/" becomes "", the
  // whole root.
  std::string prefix(folder);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (!prefix.empty() && !AssetNames::IsConfined(prefix)) {
    Log::Warning(fmt::format("Resource folder '{}' is not allowed.", AssetNames::Printable(folder)));
    return found;
  }
  prefix = FolderPrefix(prefix);
  const Index& index = Listing();
  // Names with one prefix lie side by side in the ordered map. With "ui/", the loop takes "ui/a"
  // and "ui/b" and stops at "uikit/c". Names added by nested loads leave the iterator valid.
  for (auto it = index.lower_bound(prefix); it != index.end() && it->first.starts_with(prefix); ++it) {
    if (auto asset = LoadFirst(&it->second, fits)) found.push_back(std::move(asset));
  }
  return found;
}

}  // namespace Kelvox::Platform
