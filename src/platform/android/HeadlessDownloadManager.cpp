/*
 * Runs queued HTTPS downloads on one worker thread that drives a libcurl multi handle, and records
 * the jobs in a saved table. The public methods and the worker share the job state under one
 * mutex, while the running transfers belong to the worker alone. Enqueue adds a pending job and
 * wakes the worker, which opens the file, runs the transfer and turns its outcome into success,
 * failure or a pause before another try. Remove only erases the job and its file; the worker then
 * finds the job gone and drops the transfer. Progress and state changes made by the worker wake
 * anyone blocked in WaitUntil.
 */
#include "platform/android/HeadlessDownloadManager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/android/DownloadTable.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/http/CurlHandles.h"
#include "platform/http/SecretBuilder.h"
#include "platform/http/SecureTransfer.h"

namespace Kelvox::Platform {

namespace {

// The longest the worker sleeps in one pass. Retry times and stalls are measured on the service's
// clock, which cannot wake libcurl, so they are noticed by looking again this often.
constexpr int kPollMilliseconds = 20;
constexpr long kFirstErrorStatus = 300;
constexpr mode_t kPrivateFile = 0600;
// Results that mean the connection broke midway. ApplyOutcomeLocked pauses the job for another try
// on these, where an unlisted failure ends it.
constexpr std::array kDroppedLink{CURLE_PARTIAL_FILE, CURLE_RECV_ERROR, CURLE_SEND_ERROR, CURLE_GOT_NOTHING};

// Configure joins name and value with a colon, so a colon, space or line break in the name would
// change the header line. Explicit ASCII ranges keep the answer independent of the locale.
bool IsHeaderName(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool IsHeaderValue(std::string_view value) {
  // The length is given because the literal starts with a null character; without it the set would
  // be empty and every value would pass. A line break would start another header, and a null would
  // cut the line short in libcurl.
  return value.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// All checks on a request happen here, before Enqueue takes the lock or an id, so a refused
// request leaves the service unchanged.
DownloadJob JobFor(const DownloadRequest& request) {
  // The parsed result is dropped; the call is made so that a URL it throws on fails in Enqueue.
  // Configure parses the URL again for the transfer.
  HttpsUrl::Parse(request.url);
  if (!AssetNames::IsConfined(request.destinationSubPath)) {
    throw Error(ErrorKind::Argument, fmt::format("The download destination \"{}\" leaves the files folder.",
                                                 AssetNames::Printable(request.destinationSubPath)));
  }
  DownloadJob job;
  job.url = request.url;
  job.title = request.title;
  job.notificationVisibility = request.notificationVisibility;
  job.subPath = request.destinationSubPath;
  // Any negative size means unknown and becomes -1. Zero is kept as a real limit: the first body
  // byte then fails the job.
  job.expectedBytes = request.expectedBytes < 0 ? -1 : request.expectedBytes;
  for (const DownloadHeader& header : request.headers) {
    if (!IsHeaderName(header.name) || !IsHeaderValue(header.value.View())) {
      throw Error(ErrorKind::Argument, "A download header needs a token name and a single-line value.");
    }
    job.headers.push_back(DownloadHeader{header.name, SecretBytes(header.value.Data())});
    job.heldSecrets = job.heldSecrets || IsSecretHeader(header.name);
  }
  return job;
}

int ReasonOfFileError(int error) {
  return error == ENOSPC || error == EDQUOT ? DownloadReason::kInsufficientSpace : DownloadReason::kFileError;
}

// A destination is only ever a regular file of the job's own: a new job replaces whatever stands there with a
// file it creates itself (O_EXCL), and no job follows a link planted there or waits on a FIFO. -1 with errno set
// when that cannot be had.
int OpenDestination(const std::filesystem::path& file, bool fresh) {
  // Nothing to unlink is fine for a new job; any other failure stops here with unlink's errno.
  if (fresh && ::unlink(file.c_str()) != 0 && errno != ENOENT) return -1;
  // O_CREAT stays on for a resumed job too: if its partial file has vanished, an empty one is made
  // and the download starts from byte 0.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (fresh ? O_EXCL : 0);
  const int fd = ::open(file.c_str(), flags, kPrivateFile);
  if (fd < 0) return -1;
  struct stat info {};
  // Inspects the open descriptor rather than the path, so the file checked is the very file that
  // will be written.
  const bool inspected = ::fstat(fd, &info) == 0;
  if (!inspected || !S_ISREG(info.st_mode)) {
    // Saved before close, which may overwrite errno; BeginLocked derives the job's reason from it.
    const int failure = inspected ? EINVAL : errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// What the job's own file holds; a link or anything else there holds nothing of it.
int64_t FileSize(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

// One transfer of a job, from the file's current size on. Worker thread only.
struct ActiveTransfer {
  ActiveTransfer(int64_t job, const MonotonicClock& clock) : id(job), clock(&clock) {}
  ~ActiveTransfer() {
    // Closes the file on each way out, including the early returns of BeginLocked. The easy handle
    // must have left the multi handle before this runs, which Conclude and Run see to.
    if (fd >= 0) ::close(fd);
  }
  // libcurl holds this object's address, and a copy would close the same descriptor twice, so it
  // lives behind a unique_ptr and never moves.
  ActiveTransfer(const ActiveTransfer&) = delete;
  ActiveTransfer& operator=(const ActiveTransfer&) = delete;

  int64_t id;
  const MonotonicClock* clock;
  CurlEasy easy = NewCurlEasy();
  std::optional<SecureTransfer> secure;
  CurlList headers;
  int fd = -1;
  // The file's size when the transfer began. Together with received it gives the next write
  // position: 1000 on disk and 200 received means byte 1200.
  int64_t offset = 0;
  int64_t received = 0;
  // The job's expected size, -1 when unknown; bytes that would pass it end the transfer.
  int64_t expected = -1;
  bool oversized = false;
  int writeErrno = 0;
  bool stalled = false;
  std::chrono::nanoseconds lastByte{};
  // Called with the bytes so far and the total (-1 unknown); false when the job is gone.
  std::function<bool(int64_t, int64_t)> progress;

  static size_t OnData(char* data, size_t size, size_t count, void* self) {
    return static_cast<ActiveTransfer*>(self)->Write({data, size * count});
  }

  // Returning less than it was given makes libcurl abort with a write error. ApplyOutcomeLocked
  // tells the causes apart by the HTTP status and by the oversized and writeErrno members set
  // here.
  size_t Write(std::string_view bytes) {
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= kFirstErrorStatus) return 0;  // an error page never reaches the file
    // For a resumed transfer the content length covers only the rest of the file, so the offset is
    // added: 600 on disk and 400 announced make a total of 1000.
    curl_off_t length = -1;
    curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A body longer than the file can be, announced or endless, stops here before the extra bytes are written.
    const int64_t reach = offset + received + static_cast<int64_t>(bytes.size());
    // With 1000 expected and 600 on disk, an announced 500 fails on the first block, since 1100 is
    // over. With no length announced, 300 received and a block of 200 fail the same way.
    if (expected >= 0 && (reach > expected || (length >= 0 && offset + length > expected))) {
      oversized = true;
      return 0;
    }
    // pwrite may take only part of a block. Both counters advance by what was written, so the next
    // call continues at the right byte of the block and of the file.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + received);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // A write of zero bytes sets no errno, yet writeErrno must be nonzero for the outcome to
        // count as a file error.
        writeErrno = written < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<size_t>(written);
      received += written;
    }
    // Only bytes that reached the file postpone the stall limit.
    lastByte = clock->Now();
    return progress(offset + received, length >= 0 ? offset + length : -1) ? bytes.size() : 0;
  }
};

}  // namespace

struct HeadlessDownloadManager::Service {
  explicit Service(HeadlessDownloadOptions settings)
      : options(std::move(settings)),
        clock(options.clock != nullptr ? *options.clock : MonotonicClock::System()),
        table(options.tableFile),
        multi(NewCurlMulti()) {
    // The worker does not exist yet, so the constructor may touch the state and call the Locked
    // methods without the mutex.
    state = table.Load();
    bool credentialsGone = false;
    for (auto& [id, job] : state.jobs) {
      if (job.Ended()) continue;
      if (job.heldSecrets) {
        Log::Info(fmt::format("Download {} cannot resume: its credentials were kept in memory only.", job.id));
        EndLocked(job, DownloadStatus::kFailed, DownloadReason::kCredentialsGone);
        credentialsGone = true;
        continue;
      }
      // Running and paused jobs become due in the worker's first pass. Their interruption count
      // stays, so a restart does not grant more retries.
      job.status = DownloadStatus::kPending;
      job.reason = DownloadReason::kNone;
      // The size on disk is used because Progress updates the count in memory only, so the saved
      // number may lag behind. Before a job has started, a file at that path is not its own and
      // counts as 0.
      job.bytesSoFar = job.started ? FileSize(Destination(job)) : 0;
    }
    if (credentialsGone) PersistLocked();
    // Started last, once the state is loaded and corrected, because the worker uses it at once.
    worker = std::thread([this] { Run(); });
  }

  ~Service() {
    {
      // Run reads the flag under the same mutex. Jobs are not altered at shutdown: one saved as
      // running turns pending when the table is next loaded.
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi.get());
    // The worker uses nearly every member, so it must have finished before they are destroyed.
    worker.join();
  }

  // Jobs come from JobFor or ReadJob, and both check the sub-path with IsConfined before it is
  // joined here.
  std::filesystem::path Destination(const DownloadJob& job) const { return options.externalFilesFolder / job.subPath; }

  // Callers hold the mutex.
  void SaveLocked() { table.Save(state); }

  // A job that changed while the worker ran: a failed save is logged, the job goes on.
  void PersistLocked() {
    try {
      SaveLocked();
    } catch (const Error& error) {
      Log::Warning(fmt::format("The download table could not be saved: {}", error.what()));
    }
    // Waiters are woken even after a failed save, since the state in memory has changed and that
    // is what they look at.
    changed.notify_all();
  }

  // Changes the job but does not save it; callers follow with PersistLocked. The headers go
  // because an ended job has no further transfer, and a failed job's partial file is deleted.
  void EndLocked(DownloadJob& job, int status, int reason) {
    job.status = status;
    job.reason = reason;
    job.headers.clear();
    if (status == DownloadStatus::kFailed) {
      std::error_code ignored;
      std::filesystem::remove(Destination(job), ignored);
      Log::Info(fmt::format("Download {} failed, reason {}.", job.id, reason));
    } else {
      // The server may never have announced a length, leaving the total at -1; a finished job
      // always reports the bytes it has.
      job.totalBytes = job.bytesSoFar;
      Log::Info(fmt::format("Download {} finished, {} bytes.", job.id, job.bytesSoFar));
    }
  }

  void InterruptLocked(DownloadJob& job) {
    // The count covers the whole life of the job and is not reset by progress. With a limit of 3,
    // for example, three interruptions pause the job and the fourth fails it.
    if (++job.interruptions > kResumeLimit) {
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kHttpDataError);
      return;
    }
    job.status = DownloadStatus::kPaused;
    job.reason = DownloadReason::kWaitingToRetry;
    job.retryAt = clock.Now() + kRetryDelay;
    Log::Info(fmt::format("Download {} paused after an interrupted transfer ({} of {}).", job.id, job.interruptions,
                          kResumeLimit));
  }

  void Run() {
    for (;;) {
      {
        // The lock must be released before curl_multi_perform: that call runs the write callback,
        // whose Progress takes this same mutex, so holding it would deadlock.
        std::lock_guard lock(mutex);
        if (stopping) break;
        StartDueLocked();
      }
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      // Finished transfers are collected before stalls are looked for, so one that completed in
      // this pass is not treated as stalled.
      CollectFinished();
      EndStalledAndRemoved();
      curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
    // Each easy handle has to leave the multi handle before clear destroys it. Partial files stay
    // on disk for the next start.
    for (auto& [id, transfer] : active) curl_multi_remove_handle(multi.get(), transfer->easy.get());
    active.clear();
  }

  void StartDueLocked() {
    const auto now = clock.Now();
    for (auto& [id, job] : state.jobs) {
      const bool due =
          job.status == DownloadStatus::kPending || (job.status == DownloadStatus::kPaused && now >= job.retryAt);
      // BeginLocked may change or end the job but never adds or erases one, so the loop's iterator
      // stays valid. The check on active keeps a second transfer from writing the same file.
      if (due && !active.contains(id)) BeginLocked(job);
    }
  }

  void BeginLocked(DownloadJob& job) {
    // Allocated on the heap so that its address, handed to libcurl in Configure, stays the same
    // when it moves into active. On an early return its destructor closes the file.
    auto transfer = std::make_unique<ActiveTransfer>(job.id, clock);
    const std::filesystem::path file = Destination(job);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (!error) {
      // A new job never continues bytes someone else left at its destination.
      transfer->fd = OpenDestination(file, !job.started);
      // Read straight after OpenDestination, before another call can change errno.
      if (transfer->fd < 0) error.assign(errno, std::generic_category());
    }
    if (error) {
      EndLocked(job, DownloadStatus::kFailed, ReasonOfFileError(error.value()));
      PersistLocked();
      return;
    }
    // Set once the job has its own file; from then on OpenDestination keeps the file's bytes
    // instead of replacing it.
    job.started = true;
    struct stat opened {};
    ::fstat(transfer->fd, &opened);
    transfer->offset = static_cast<int64_t>(opened.st_size);
    transfer->expected = job.expectedBytes;
    job.bytesSoFar = transfer->offset;
    // The file is already too long before any request is made, for instance 1200 bytes where 1000
    // were expected.
    if (job.expectedBytes >= 0 && transfer->offset > job.expectedBytes) {
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kHttpDataError);
      PersistLocked();
      return;
    }
    // Everything had arrived before the job was concluded. Resuming at byte 1000 of 1000 would ask
    // for a range past the end, so no request is made. Requiring a positive total leaves out the
    // unknown -1.
    if (job.totalBytes > 0 && transfer->offset == job.totalBytes) {
      EndLocked(job, DownloadStatus::kSuccessful, DownloadReason::kNone);
      PersistLocked();
      return;
    }
    try {
      Configure(*transfer, job);
    } catch (const std::exception& failure) {
      Log::Info(fmt::format("Download {} cannot start: {}", job.id, failure.what()));
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kUnknown);
      PersistLocked();
      return;
    }
    // Running is set only after Configure has succeeded, so a job in this state has a transfer in
    // the multi handle.
    job.status = DownloadStatus::kRunning;
    job.reason = DownloadReason::kNone;
    active.emplace(job.id, std::move(transfer));
    PersistLocked();
  }

  void Configure(ActiveTransfer& transfer, const DownloadJob& job) {
    transfer.secure.emplace(HttpsUrl::Parse(job.url), options.https);
    for (const DownloadHeader& header : job.headers) {
      SecretBuilder line;
      line.Append(header.name);
      line.Append(": ");
      line.Append(header.value.View());
      const auto bytes = line.Bytes();
      transfer.headers.Append({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    // The stall limit thus also covers connecting and waiting for the first byte; left at zero,
    // the transfer could count as stalled straight away.
    transfer.lastByte = clock.Now();
    // Captures the id rather than the job, because Remove may erase the job while the transfer
    // runs; Progress looks it up each time.
    transfer.progress = [this, id = job.id](int64_t bytes, int64_t total) { return Progress(id, bytes, total); };
    CURL* easy = transfer.easy.get();
    transfer.secure->Apply(easy);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.Get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ActiveTransfer::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Lets CollectFinished get from the easy handle in a libcurl message back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    if (transfer.offset > 0)
      curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(transfer.offset));
    // Kept as the last step: if anything before it throws, the multi handle does not yet refer to
    // the transfer that BeginLocked is about to destroy.
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) throw Error(ErrorKind::Io, "libcurl refused a transfer.");
  }

  // Runs on the worker, inside curl_multi_perform, for each block written. It updates memory only,
  // since saving the table per block would be costly. Returning false for a removed job makes the
  // write callback abort the transfer.
  bool Progress(int64_t id, int64_t bytes, int64_t total) {
    std::lock_guard lock(mutex);
    const auto found = state.jobs.find(id);
    if (found == state.jobs.end()) return false;
    found->second.bytesSoFar = bytes;
    if (total >= 0) found->second.totalBytes = total;
    changed.notify_all();
    return true;
  }

  void CollectFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* self = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &self);
      // The id and result are passed by value because Conclude removes the handle, after which the
      // message may no longer be read.
      Conclude(static_cast<ActiveTransfer*>(self)->id, message->data.result);
    }
  }

  void EndStalledAndRemoved() {
    const auto now = clock.Now();
    // Ids are gathered first because Conclude erases from active, which would break the loop, and
    // takes the mutex itself, which is not recursive.
    std::vector<int64_t> ended;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, transfer] : active) {
        transfer->stalled = now - transfer->lastByte >= kStallLimit;
        if (transfer->stalled || !state.jobs.contains(id)) ended.push_back(id);
      }
    }
    // For a removed job the code is irrelevant, as Conclude finds no job to apply it to. For a
    // stalled one the stalled flag leads to the pause.
    for (const int64_t id : ended) Conclude(id, CURLE_OPERATION_TIMEDOUT);
  }

  // The id must be in active; both callers take it from a transfer still held there. Ownership
  // moves to a local, so the file and handle last until the outcome is applied and close on
  // return.
  void Conclude(int64_t id, CURLcode result) {
    const auto found = active.find(id);
    std::unique_ptr<ActiveTransfer> transfer = std::move(found->second);
    active.erase(found);
    curl_multi_remove_handle(multi.get(), transfer->easy.get());
    // Stays 0 when no response arrived, so the libcurl result decides.
    long status = 0;
    curl_easy_getinfo(transfer->easy.get(), CURLINFO_RESPONSE_CODE, &status);

    std::lock_guard lock(mutex);
    const auto job = state.jobs.find(id);
    if (job == state.jobs.end()) return;  // removed meanwhile; Remove deleted the file
    ApplyOutcomeLocked(job->second, *transfer, result, status);
    PersistLocked();
  }

  // The order matters. A refused block surfaces as a general write error, so its real cause is
  // tested before the result. The status also comes before CURLE_OK: a 404 without a body ends
  // cleanly for libcurl but must fail the job, with reason 404.
  void ApplyOutcomeLocked(DownloadJob& job, const ActiveTransfer& transfer, CURLcode result, long status) {
    if (transfer.oversized) {
      Log::Info(fmt::format("Download {} passed its expected {} bytes.", job.id, job.expectedBytes));
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kHttpDataError);
    } else if (transfer.writeErrno != 0) {
      EndLocked(job, DownloadStatus::kFailed, ReasonOfFileError(transfer.writeErrno));
    } else if (status >= kFirstErrorStatus) {
      EndLocked(job, DownloadStatus::kFailed, static_cast<int>(status));
    } else if (result == CURLE_RANGE_ERROR) {
      // The server did not honour the requested range, so the bytes on disk cannot be continued;
      // the job fails rather than starting over.
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kCannotResume);
    } else if (result == CURLE_OK) {
      EndLocked(job, DownloadStatus::kSuccessful, DownloadReason::kNone);
    } else if (transfer.stalled || std::ranges::find(kDroppedLink, result) != kDroppedLink.end()) {
      InterruptLocked(job);
    } else {
      Log::Info(fmt::format("Download {} transfer failed: {}", job.id, curl_easy_strerror(result)));
      EndLocked(job, DownloadStatus::kFailed, DownloadReason::kUnknown);
    }
  }

  // Copies the job, so the row stays valid after the caller lets go of the mutex.
  DownloadRow RowOf(const DownloadJob& job) const {
    return DownloadRow{
        job.id,          job.status, job.reason, job.bytesSoFar, job.totalBytes, job.title, job.notificationVisibility,
        Destination(job)};
  }

  // Declared first because clock and table are initialised from it, and members are built in
  // declaration order.
  HeadlessDownloadOptions options;
  const MonotonicClock& clock;
  DownloadTable table;
  std::mutex mutex;
  std::condition_variable changed;
  // The jobs and the next id, as the table keeps them.
  DownloadTable::Contents state;
  bool stopping = false;
  CurlMulti multi;
  // Worker thread only.
  std::map<int64_t, std::unique_ptr<ActiveTransfer>> active;
  std::thread worker;
};

HeadlessDownloadManager::HeadlessDownloadManager(HeadlessDownloadOptions options)
    : service_(std::make_unique<Service>(std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Service type.
HeadlessDownloadManager::~HeadlessDownloadManager() = default;

// Takes no lock: the path is set in the constructor and does not change afterwards.
const std::filesystem::path& HeadlessDownloadManager::TableFile() const { return service_->table.File(); }

int64_t HeadlessDownloadManager::Enqueue(const DownloadRequest& request) {
  DownloadJob job = JobFor(request);
  std::lock_guard lock(service_->mutex);
  const int64_t id = service_->state.nextId;
  // The highest id handed out is INT64_MAX - 1, which leaves the counter at INT64_MAX. Going
  // further would overflow the addition below.
  if (id >= DownloadTable::kLastId) throw Error(ErrorKind::Overflow, "The download service has no job ids left.");
  job.id = id;
  service_->state.jobs.emplace(id, std::move(job));
  service_->state.nextId = id + 1;
  // Here a failed save must reach the caller, unlike in PersistLocked. Job and counter are both
  // put back, and since the lock is held throughout, the worker never sees a job that was not
  // saved.
  try {
    service_->SaveLocked();
  } catch (...) {
    service_->state.jobs.erase(id);
    service_->state.nextId = id;
    throw;
  }
  Log::Info(fmt::format("Download {} queued.", id));
  // The worker may be asleep in curl_multi_poll; this makes it start the job without waiting out
  // the timeout.
  curl_multi_wakeup(service_->multi.get());
  return id;
}

std::optional<DownloadRow> HeadlessDownloadManager::Query(int64_t id) {
  std::lock_guard lock(service_->mutex);
  const auto found = service_->state.jobs.find(id);
  if (found == service_->state.jobs.end()) return std::nullopt;
  return service_->RowOf(found->second);
}

int HeadlessDownloadManager::Remove(std::span<const int64_t> ids) {
  int removed = 0;
  {
    std::lock_guard lock(service_->mutex);
    for (const int64_t id : ids) {
      const auto found = service_->state.jobs.find(id);
      // Skips ids that are unknown or repeated: removing 4 and 4 again returns 1.
      if (found == service_->state.jobs.end()) continue;
      std::error_code ignored;
      // The worker may still have the file open. Unlinking is allowed then, and late writes go to
      // a file without a name that disappears when the transfer closes it.
      std::filesystem::remove(service_->Destination(found->second), ignored);
      service_->state.jobs.erase(found);
      ++removed;
    }
    if (removed > 0) service_->PersistLocked();
  }
  // Lets the worker drop the transfers of the removed jobs at its next pass.
  curl_multi_wakeup(service_->multi.get());
  return removed;
}

std::optional<std::string> HeadlessDownloadManager::UriForDownloadedFile(int64_t id) {
  std::lock_guard lock(service_->mutex);
  const auto found = service_->state.jobs.find(id);
  // Decided by the job's status alone, without looking at the disk.
  if (found == service_->state.jobs.end() || found->second.status != DownloadStatus::kSuccessful) return std::nullopt;
  return fmt::format("{}{}", kContentUriPrefix, id);
}

bool HeadlessDownloadManager::WaitUntil(int64_t id, const std::function<bool(const std::optional<DownloadRow>&)>& done,
                                        std::chrono::milliseconds wallLimit) {
  // The limit runs in real time, not on the service's clock. The condition is tested at once and
  // again after each wake-up, with the mutex held, so it must not call back into the manager. The
  // result is false if it still does not hold at the limit; a removed job is passed as nothing.
  std::unique_lock lock(service_->mutex);
  return service_->changed.wait_for(lock, wallLimit, [&] {
    const auto found = service_->state.jobs.find(id);
    return done(found == service_->state.jobs.end() ? std::nullopt : std::optional(service_->RowOf(found->second)));
  });
}

}  // namespace Kelvox::Platform
