#pragma once
// A runtime over a manual clock and a temporary folder that serves as persistent data folder and resources
// root, with packs written by the platform's pack writer and mounted through the real asynchronous mount. The
// static content services are reset around every test.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/PackWriter.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Network::Testing {

class ContentFixture : public Platform::Testing::RuntimeFixture {
 protected:
  static constexpr std::string_view kHost = "patch.kelvox.test";

  ContentFixture() {
    PatchContent::ResetForTests();
    GameText::ResetForTests();
  }
  ~ContentFixture() override {
    PatchContent::ResetForTests();
    GameText::ResetForTests();
  }

  std::filesystem::path DataFolder() const { return data_.Path() / "data"; }
  std::filesystem::path ResourcesFolder() const { return data_.Path() / "resources"; }

  // A file below the resources root (folders made as needed).
  void WriteResource(const std::string& relative, std::string_view content) {
    WriteFile(ResourcesFolder() / relative, content);
  }
  static void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  std::filesystem::path WritePack(const std::string& file, const std::function<void(Platform::PackWriter&)>& fill) {
    Platform::PackWriter writer;
    fill(writer);
    const auto path = data_.Path() / "packs" / file;
    std::filesystem::create_directories(path.parent_path());
    writer.Write(path);
    return path;
  }
  // Mounts through the runtime and steps the frame the mount completes in; null when it did not mount.
  std::shared_ptr<Platform::AssetPack> Mount(const std::filesystem::path& path) {
    auto load = Get<Platform::AssetPacks>().MountFileAsync(path);
    Frames(1);
    EXPECT_TRUE(load->IsDone());
    return load->Pack();
  }
  std::shared_ptr<Platform::AssetPack> MountPack(const std::string& file,
                                                 const std::function<void(Platform::PackWriter&)>& fill) {
    return Mount(WritePack(file, fill));
  }

  // A mounted core and world pack adopted as a successful manifest check would.
  PatchContent::CheckedContent Checked(std::shared_ptr<Platform::AssetPack> core,
                                       std::shared_ptr<Platform::AssetPack> world,
                                       std::string_view host = kHost) {
    PatchContent::CheckedContent content;
    content.manifest.format = PatchContent::Format;
    content.manifest.revision = 1;
    content.manifest.minClient = 1;
    content.origin = fmt::format("https://{}{}", host, PatchContent::Endpoint);
    content.core = std::move(core);
    content.world = std::move(world);
    return content;
  }
  void AdoptMinimal(std::string_view host = kHost) {
    auto core = MountPack("core.pack", [](Platform::PackWriter& w) { w.AddText("Core/readme", "core"); });
    auto world = MountPack("world.pack", [](Platform::PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
    PatchContent::Adopt(Checked(core, world, host));
  }
};

}  // namespace Kelvox::Network::Testing
