/*
 * Builds the published folder from a content folder. Packs are made in scratch folders, hashed,
 * and renamed to their final place under their SHA-256. Publish handles the core and world packs,
 * leaves the premium one to PublishPremium, which also stores its key, and writes the manifest
 * last, so a new manifest.json appears only once the files it names are in place. Files from
 * earlier runs are not removed.
 */
#include "patchserver/PatchPublisher.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "patchserver/CertificateAuthority.h"
#include "patchserver/OpenSsl.h"
#include "patchserver/PatchServer.h"
#include "platform/android/PackageArchive.h"
#include "platform/assets/FolderPacker.h"
#include "platform/core/SecretBytes.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/crypto/Sha256.h"

namespace Kelvox::PatchServer {

namespace {

namespace fs = std::filesystem;

// Files are streamed in blocks of 1 MiB, so memory use does not grow with the pack.
constexpr size_t kBlockBytes = 1 << 20;
constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 16;
constexpr std::string_view kApkExtension = ".apk";

struct Hashed {
  std::string sha256{};
  int64_t bytes = 0;
};

Hashed HashFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + file.string() + ".");
  Platform::Sha256 hash;
  std::vector<uint8_t> block(kBlockBytes);
  int64_t total = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The last read usually comes up short and fails the stream, yet its bytes still count. A file
    // of 2.5 MiB gives reads of 1, 1 and 0.5 MiB; one of exactly 1 MiB gives a second read of 0
    // bytes, which changes nothing.
    const auto got = static_cast<size_t>(in.gcount());
    hash.Update(std::span(block).first(got));
    total += static_cast<int64_t>(got);
  }
  return Hashed{Platform::HexLower(hash.Finish()), total};
}

// Moves a finished file under its hash into `folder`; the same content published twice is one file.
Hashed Place(const fs::path& file, const fs::path& folder, std::string_view extension) {
  const Hashed hashed = HashFile(file);
  fs::rename(file, folder / (hashed.sha256 + std::string(extension)));
  return hashed;
}

// Writes the IV in clear, then the ciphertext, so a reader needs only the key. Padding always adds
// 1 to 16 bytes: a plain file of 100 bytes becomes 16 + 112 = 128, and one of 16 bytes becomes 16
// + 32 = 48.
void Encrypt(const fs::path& plain, const fs::path& sealed, std::span<const uint8_t, kKeyBytes> key) {
  std::array<uint8_t, kIvBytes> iv{};
  Platform::SecureRandom::Fill(iv);
  const Platform::CipherContextPtr context(EVP_CIPHER_CTX_new());
  OpenSsl::Check(context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1,
                 "start AES-256-CBC");
  std::ifstream in(plain, std::ios::binary);
  std::ofstream out(sealed, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(iv.data()), iv.size());
  std::vector<uint8_t> block(kBlockBytes);
  // One update can return up to a cipher block more than it was given, because bytes left over
  // from the call before come out with it.
  std::vector<uint8_t> encrypted(kBlockBytes + kIvBytes);
  int length = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    OpenSsl::Check(
        EVP_EncryptUpdate(context.get(), encrypted.data(), &length, block.data(), static_cast<int>(in.gcount())) == 1,
        "encrypt the premium pack");
    out.write(reinterpret_cast<const char*>(encrypted.data()), length);
  }
  OpenSsl::Check(EVP_EncryptFinal_ex(context.get(), encrypted.data(), &length) == 1, "finish the premium pack");
  out.write(reinterpret_cast<const char*>(encrypted.data()), length);
  if (!out.flush()) throw std::runtime_error("Cannot write " + sealed.string() + ".");
}

int64_t PreviousRevision(const fs::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  // No manifest yet counts as revision 0, so the first publish gets 1. A manifest that exists but
  // cannot be parsed throws instead of starting the count again.
  if (!in) return 0;
  std::ostringstream text;
  text << in.rdbuf();
  return PatchManifest::FromPayloadJson(ManifestEnvelope::Payload(text.str())).revision;
}

ApkRecord PlaceApk(const fs::path& apk, const fs::path& folder, const PublishOptions& options) {
  std::optional<int32_t> versionCode = options.apkVersionCode;
  if (!versionCode) {
    const auto info = Platform::PackageArchive::Read(apk);
    if (!info) throw std::runtime_error(apk.string() + " has no package header; give its version code.");
    versionCode = static_cast<int32_t>(info->longVersionCode);
  }
  // The caller's package stays where it is; only this copy is renamed. The leading dot keeps a
  // half-written copy from being served, as the server rejects such names.
  const fs::path copy = folder / ".apk-copy";
  fs::copy_file(apk, copy, fs::copy_options::overwrite_existing);
  const Hashed hashed = Place(copy, folder, kApkExtension);
  return ApkRecord{*versionCode, hashed.sha256, hashed.bytes};
}

// A scratch folder inside the output, so the final renames never cross file systems.
class Scratch {
 public:
  explicit Scratch(const fs::path& out) {
    std::string pattern = (out / ".publish-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a folder in " + out.string() + ".");
    path_ = pattern;
  }
  ~Scratch() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

PublishResult PatchPublisher::Publish(const fs::path& content, const fs::path& out, const SigningKey& key,
                                      const PublishOptions& options) {
  const fs::path publicFolder = out / PatchServer::kPublicFolder;
  fs::create_directories(publicFolder);
  const Scratch scratch(out);

  PatchManifest manifest;
  manifest.minClient = options.minClient;
  for (const auto& [name, record] : {std::pair{kCore, &manifest.core}, std::pair{kWorld, &manifest.world}}) {
    const fs::path pack = scratch.Path() / (std::string(name) + std::string(kPackExtension));
    Platform::FolderPacker::Pack(content / name, pack);
    // Public packs are not encrypted, so the stored size and the plain size are the same number.
    const Hashed hashed = Place(pack, publicFolder, kPackExtension);
    *record = PackRecord{hashed.sha256, hashed.bytes, hashed.bytes};
  }

  fs::path premiumSource = content / kPremium;
  if (!fs::is_directory(premiumSource)) fs::create_directories(premiumSource = scratch.Path() / "empty");
  const fs::path plain = scratch.Path() / "premium-plain.pack";
  Platform::FolderPacker::Pack(premiumSource, plain);
  manifest.premium = PublishPremium(plain, out);

  if (!options.apk.empty()) manifest.apk = PlaceApk(options.apk, publicFolder, options);
  const fs::path manifestFile = out / PatchServer::kManifest;
  // With revision 7 in the folder and none given in the options, this publish becomes 8. The old
  // manifest has to be read before the rename below replaces it.
  manifest.revision = options.revision.value_or(PreviousRevision(manifestFile) + 1);

  const fs::path staged = scratch.Path() / PatchServer::kManifest;
  CertificateAuthority::WriteFile(staged, ManifestEnvelope::Sign(manifest.PayloadJson(), key), false);
  // The rename swaps the manifest in one step, so a server reading it meanwhile gets the old or
  // the new one, not half of each.
  fs::rename(staged, manifestFile);
  return PublishResult{manifest, manifestFile,
                       out / kPrivate / (manifest.premium.sha256 + std::string(kKeyExtension))};
}

PackRecord PatchPublisher::PublishPremium(const fs::path& plainPack, const fs::path& out) {
  const fs::path premiumFolder = out / kPremium;
  const fs::path privateFolder = out / kPrivate;
  for (const fs::path& folder : {premiumFolder, privateFolder}) fs::create_directories(folder);
  // Sets the mode even when the folder already existed, so one with wider access is narrowed to
  // its owner.
  fs::permissions(privateFolder, fs::perms::owner_all, fs::perm_options::replace);
  const Scratch scratch(out);

  const fs::path sealed = scratch.Path() / "premium.pack";
  std::array<uint8_t, kKeyBytes> premiumKey{};
  // Stands before the fill, so the guard covers the key on the throwing paths below as well.
  const Platform::WipeGuard wipe(premiumKey);
  Platform::SecureRandom::Fill(premiumKey);
  Encrypt(plainPack, sealed, premiumKey);
  const Hashed premium = Place(sealed, premiumFolder, kPackExtension);
  // The key is named after the hash of the encrypted pack, the same hash clients ask for. A new
  // key and IV on each call give the same plain pack a different hash every time, so earlier pairs
  // are not overwritten.
  const fs::path keyFile = privateFolder / (premium.sha256 + std::string(kKeyExtension));
  CertificateAuthority::WriteFile(keyFile, {reinterpret_cast<const char*>(premiumKey.data()), premiumKey.size()}, true);
  return PackRecord{premium.sha256, premium.bytes, static_cast<int64_t>(fs::file_size(plainPack))};
}

}  // namespace Kelvox::PatchServer
