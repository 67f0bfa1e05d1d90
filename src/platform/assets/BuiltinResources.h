#pragma once
// The resources that ship with the client: the "resources" folder beside the executable (or the runtime
// options' folder). A name is the path below it without extension; the extension sets the type. Names are
// confined to the folder, and one object is kept per file. The folder is listed once, at the first lookup; a name
// missing from that listing is looked for again in its own folder, so Load finds a file put there later, while
// LoadAll lists only the names found so far.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetSource.h"
#include "platform/assets/FontAsset.h"
#include "platform/assets/ResourceTypes.h"

namespace Kelvox::Platform {

class BuiltinResources final : public AssetSource {
 public:
  static constexpr std::string_view kRuntimeFontName = "RuntimeFont";

  explicit BuiltinResources(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }

  bool Contains(std::string_view name) const override;
  // Every resource of type T in `folder` and its subfolders ("" for all), in ordinal order of full names.
  template <class T>
  std::vector<AssetRef<T>> LoadAll(std::string_view folder) {
    std::vector<AssetRef<T>> found;
    for (std::shared_ptr<Asset>& asset : LoadAllMatching(folder, &Fits<T>)) {
      if (auto typed = std::dynamic_pointer_cast<T>(std::move(asset))) found.emplace_back(std::move(typed));
    }
    return found;
  }
  // The engine's default font, always present.
  AssetRef<FontAsset> RuntimeFont() const { return AssetRef<FontAsset>(runtimeFont_); }

 protected:
  std::shared_ptr<Asset> LoadMatching(std::string_view name, TagFilter fits) override;

 private:
  struct Candidate {
    std::filesystem::path file{};
    ResourceTypes::Kind kind{};
  };
  // Every resource file below the root by name, each name's files in the order Load tries them.
  using Index = std::map<std::string, std::vector<Candidate>, std::less<>>;
  Index& Listing() const;
  std::vector<Candidate> ListFolderOf(std::string_view name) const;
  const std::vector<Candidate>* CandidatesFor(std::string_view name) const;
  std::shared_ptr<Asset> LoadCandidate(const Candidate& candidate, TagFilter fits);
  std::shared_ptr<Asset> LoadFirst(const std::vector<Candidate>* candidates, TagFilter fits);
  std::vector<std::shared_ptr<Asset>> LoadAllMatching(std::string_view folder, TagFilter fits);
  bool InsideRoot(const std::filesystem::path& file) const;
  static bool InLoadOrder(const Candidate& a, const Candidate& b);

  std::filesystem::path root_;
  // Built on first use; Contains is const but may add a name found late.
  mutable std::optional<Index> index_;
  // Loaded assets by file, relative to the root.
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> byFile_;
  std::shared_ptr<FontAsset> runtimeFont_;
};

}  // namespace Kelvox::Platform
