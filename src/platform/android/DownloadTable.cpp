/*
 * Turns the job map and the id counter into one JSON document and back. A single field list drives
 * both directions: each row ties a name to a writer and a reader for one member, so WriteJob and
 * ReadJob walk the same rows. Load reads and decodes the whole file or falls back to empty
 * contents; Save builds the whole document in memory before handing it over for replacement.
 * Nothing here takes a lock, so the caller must keep the contents unchanged while Save walks them.
 */
#include "platform/android/DownloadTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/core/PrivateFile.h"
#include "platform/android/SecretJson.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

constexpr size_t kMaxTableBytes = 16 * 1024 * 1024;
// The codes are separate bits, so a range check from 1 to 16 would let a value such as 3 through;
// ReadJob looks the status up here instead.
constexpr std::array kStatuses{DownloadStatus::kPending, DownloadStatus::kRunning, DownloadStatus::kPaused,
                               DownloadStatus::kSuccessful, DownloadStatus::kFailed};

// JSON integers arrive as 64 bits, and a plain cast would wrap: 4294967298 would become 2, a valid
// running status. Out-of-range numbers throw instead.
int SmallInteger(const SecretJson& value) {
  const int64_t number = value.Integer();
  if (number < INT32_MIN || number > INT32_MAX) throw Error(ErrorKind::InvalidData, "A small number is out of range.");
  return static_cast<int>(number);
}

// One overload pair per member type, so that a row of the field table below needs only its name and member.
void Write(SecretJsonWriter& out, int64_t value) { out.Integer(value); }
void Write(SecretJsonWriter& out, int value) { out.Integer(value); }
// Without this overload a bool would be promoted to int and written as a number rather than a JSON
// boolean.
void Write(SecretJsonWriter& out, bool value) { out.Boolean(value); }
void Write(SecretJsonWriter& out, const std::string& value) { out.String(value); }
void Write(SecretJsonWriter& out, const std::vector<DownloadHeader>& headers) {
  out.BeginArray();
  for (const DownloadHeader& header : headers) {
    // A job with Accept and Cookie headers is stored with Accept alone; its heldSecrets field is
    // what tells a later load that something is missing.
    if (IsSecretHeader(header.name)) continue;
    out.BeginObject();
    out.Key("name");
    out.String(header.name);
    out.Key("value");
    out.String(header.value.View());
    out.EndObject();
  }
  out.EndArray();
}

void Read(const SecretJson& value, int64_t& out) { out = value.Integer(); }
void Read(const SecretJson& value, int& out) { out = SmallInteger(value); }
void Read(const SecretJson& value, bool& out) { out = value.Boolean(); }
void Read(const SecretJson& value, std::string& out) { out = value.Text(); }
// Appends to the vector, so it relies on ReadJob starting from a fresh job with no headers.
void Read(const SecretJson& value, std::vector<DownloadHeader>& headers) {
  for (const SecretJson& header : value.Items()) {
    headers.push_back(
        DownloadHeader{std::string(header.At("name").Text()), SecretBytes::FromText(header.At("value").Text())});
  }
}

struct JobField {
  std::string_view name{};
  void (*write)(SecretJsonWriter&, const DownloadJob&) = nullptr;
  void (*read)(const SecretJson&, DownloadJob&) = nullptr;
  // Tables written before the member existed lack it; it keeps its default then.
  bool optional = false;
};

// The member is a template argument, so the lambdas capture nothing and convert to plain function
// pointers. The member's type picks the Write and Read overloads; a member of a new type needs its
// own pair.
template <auto Member>
constexpr JobField Field(std::string_view name, bool optional = false) {
  return JobField{name, [](SecretJsonWriter& out, const DownloadJob& job) { Write(out, job.*Member); },
                  [](const SecretJson& value, DownloadJob& job) { Read(value, job.*Member); }, optional};
}

// A row's members in the order they are written; retryAt is not kept across restarts.
constexpr std::array kJobFields{
    Field<&DownloadJob::id>("id"),
    Field<&DownloadJob::url>("url"),
    Field<&DownloadJob::title>("title"),
    Field<&DownloadJob::notificationVisibility>("visibility"),
    Field<&DownloadJob::subPath>("subPath"),
    Field<&DownloadJob::headers>("headers"),
    Field<&DownloadJob::status>("status"),
    Field<&DownloadJob::reason>("reason"),
    Field<&DownloadJob::bytesSoFar>("bytesSoFar"),
    Field<&DownloadJob::totalBytes>("totalBytes"),
    Field<&DownloadJob::interruptions>("interruptions"),
    Field<&DownloadJob::started>("started"),
    Field<&DownloadJob::heldSecrets>("heldSecrets", true),
    Field<&DownloadJob::expectedBytes>("expectedBytes", true),
};

// The optional flag matters only for reading: each field is written, so an older table gains the
// newer members at its next save.
void WriteJob(SecretJsonWriter& out, const DownloadJob& job) {
  out.BeginObject();
  for (const JobField& field : kJobFields) {
    out.Key(field.name);
    field.write(out, job);
  }
  out.EndObject();
}

DownloadJob ReadJob(const SecretJson& row) {
  DownloadJob job;
  for (const JobField& field : kJobFields) {
    const SecretJson* value = field.optional ? row.Find(field.name) : &row.At(field.name);
    if (value != nullptr) field.read(*value, job);
  }
  // An older table may still hold a secret header: it is dropped here and gone from the file at the next save.
  if (std::erase_if(job.headers, [](const DownloadHeader& header) { return IsSecretHeader(header.name); }) > 0) {
    // Set even when the row lacks the heldSecrets member, so the service ends an unfinished job
    // instead of resuming it without its credentials.
    job.heldSecrets = true;
  }
  // The sub-path is checked again on loading because the service later joins it to the files
  // folder to write and delete there. One bad row throws out of Decode, so Load sets the whole
  // table aside rather than skipping that job.
  if (job.id < 1 || !AssetNames::IsConfined(job.subPath) ||
      std::ranges::find(kStatuses, job.status) == kStatuses.end()) {
    throw Error(ErrorKind::InvalidData, fmt::format("Download job {} is malformed.", job.id));
  }
  return job;
}

DownloadTable::Contents Decode(std::span<const uint8_t> text) {
  const SecretJson document = SecretJson::Parse(text);
  if (document.At("format").Integer() != DownloadTable::kFormat) {
    throw Error(ErrorKind::InvalidData, "The download table has another format.");
  }
  DownloadTable::Contents contents;
  const int64_t stored = document.At("nextId").Integer();
  int64_t largest = 0;
  for (const SecretJson& row : document.At("jobs").Items()) {
    DownloadJob job = ReadJob(row);
    // Copied first because the job is moved from in the next statement, while its id is still
    // needed for the message and the maximum.
    const int64_t id = job.id;
    if (!contents.jobs.emplace(id, std::move(job)).second) {
      throw Error(ErrorKind::InvalidData, fmt::format("Download job id {} is repeated.", id));
    }
    largest = std::max(largest, id);
  }
  // A counter that would hand out an id in use, or one the table refuses, starts above every job instead; at
  // the largest id it stays there, used up.
  const int64_t above = largest == DownloadTable::kLastId ? largest : largest + 1;
  // With jobs 3 and 7, a stored 2 becomes 8 and a stored 12 stays 12; with no jobs, a stored -5
  // becomes 1.
  contents.nextId = std::max(stored, above);
  return contents;
}

}  // namespace

DownloadTable::Contents DownloadTable::Load() const {
  PrivateFile::RemoveStaleTemporaries(file_);
  try {
    const auto text = PrivateFile::Read(file_, kMaxTableBytes);
    // A missing file is not an error: nothing is logged or renamed, and ids start at 1.
    if (!text) return {};
    return Decode(text->Data());
  } catch (const Error& error) {
    Log::Warning(fmt::format("The download table {} is unusable and was set aside: {}", file_.string(), error.what()));
    // A failed rename is ignored so that the service can still start with an empty table.
    std::error_code ignored;
    std::filesystem::rename(file_, file_.string() + std::string(kBadSuffix), ignored);
    return {};
  }
}

void DownloadTable::Save(const Contents& contents) const {
  SecretJsonWriter out;
  out.BeginObject();
  out.Key("format");
  out.Integer(kFormat);
  out.Key("nextId");
  out.Integer(contents.nextId);
  out.Key("jobs");
  out.BeginArray();
  // The map's key is not written separately; each row carries its id, from which Decode rebuilds
  // the map. Rows come out in ascending id order.
  for (const auto& [id, job] : contents.jobs) WriteJob(out, job);
  out.EndArray();
  out.EndObject();
  PrivateFile::Replace(file_, out.Bytes());
}

}  // namespace Kelvox::Platform
