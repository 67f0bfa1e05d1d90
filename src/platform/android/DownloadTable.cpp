#include "platform/android/DownloadTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/core/PrivateFile.h"
#include "platform/android/SecretJson.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

constexpr size_t kMaxTableBytes = 16 * 1024 * 1024;
constexpr std::array kStatuses{DownloadStatus::kPending, DownloadStatus::kRunning, DownloadStatus::kPaused,
                               DownloadStatus::kSuccessful, DownloadStatus::kFailed};

void WriteJob(SecretJsonWriter& out, const DownloadJob& job) {
  out.BeginObject();
  out.Key("id");
  out.Integer(job.id);
  out.Key("url");
  out.String(job.url);
  out.Key("title");
  out.String(job.title);
  out.Key("visibility");
  out.Integer(job.notificationVisibility);
  out.Key("subPath");
  out.String(job.subPath);
  out.Key("headers");
  out.BeginArray();
  for (const DownloadHeader& header : job.headers) {
    out.BeginObject();
    out.Key("name");
    out.String(header.name);
    out.Key("value");
    out.String(header.value.View());
    out.EndObject();
  }
  out.EndArray();
  out.Key("status");
  out.Integer(job.status);
  out.Key("reason");
  out.Integer(job.reason);
  out.Key("bytesSoFar");
  out.Integer(job.bytesSoFar);
  out.Key("totalBytes");
  out.Integer(job.totalBytes);
  out.Key("interruptions");
  out.Integer(job.interruptions);
  out.Key("started");
  out.Boolean(job.started);
  out.EndObject();
}

int SmallInteger(const SecretJson& value) {
  const int64_t number = value.Integer();
  if (number < INT32_MIN || number > INT32_MAX) throw Error(ErrorKind::InvalidData, "A small number is out of range.");
  return static_cast<int>(number);
}

DownloadJob ReadJob(const SecretJson& row) {
  DownloadJob job;
  job.id = row.At("id").Integer();
  job.url = row.At("url").Text();
  job.title = row.At("title").Text();
  job.notificationVisibility = SmallInteger(row.At("visibility"));
  job.subPath = row.At("subPath").Text();
  for (const SecretJson& header : row.At("headers").Items()) {
    job.headers.push_back(
        DownloadHeader{std::string(header.At("name").Text()), SecretBytes::FromText(header.At("value").Text())});
  }
  job.status = SmallInteger(row.At("status"));
  job.reason = SmallInteger(row.At("reason"));
  job.bytesSoFar = row.At("bytesSoFar").Integer();
  job.totalBytes = row.At("totalBytes").Integer();
  job.interruptions = SmallInteger(row.At("interruptions"));
  job.started = row.At("started").Boolean();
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
  contents.nextId = document.At("nextId").Integer();
  for (const SecretJson& row : document.At("jobs").Items()) {
    DownloadJob job = ReadJob(row);
    const int64_t id = job.id;
    if (id >= contents.nextId || !contents.jobs.emplace(id, std::move(job)).second) {
      throw Error(ErrorKind::InvalidData, fmt::format("Download job id {} is repeated or ahead of the table.", id));
    }
  }
  return contents;
}

}  // namespace

DownloadTable::Contents DownloadTable::Load() const {
  try {
    const auto text = PrivateFile::Read(file_, kMaxTableBytes);
    if (!text) return {};
    return Decode(text->Data());
  } catch (const Error& error) {
    Log::Warning(fmt::format("The download table {} is unusable and was set aside: {}", file_.string(), error.what()));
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
  for (const auto& [id, job] : contents.jobs) WriteJob(out, job);
  out.EndArray();
  out.EndObject();
  PrivateFile::Replace(file_, out.Bytes());
}

}  // namespace Kelvox::Platform
