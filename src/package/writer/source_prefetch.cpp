#include "package/writer/source_prefetch.h"

#include "messages/zerror.h"
#include "package/writer/distribution_writer.h"
#include "store/sfile.h"

namespace tlx::package {

void RaiseSourceChanged(const std::string& source) {
  messages::RaiseMsg("Файл " + source + " изменился во время сборки дистрибутива", messages::kMsgFinalText);
}

std::string ReadStoredSource(const StoredFile& file) {
  store::SFile in(file.source, store::kSFileRead);
  // One byte more than the size is asked for, in one read: it ends at the end of a source of that
  // size, a source that grew gives the byte more, one that shrank gives less.
  std::string bytes(static_cast<size_t>(file.size) + 1, '\0');
  if (in.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != file.size) RaiseSourceChanged(file.source);
  bytes.resize(static_cast<size_t>(file.size));
  return bytes;
}

SourcePrefetch::SourcePrefetch(std::vector<const StoredFile*> order, unsigned readers)
    : order_(std::move(order)), slots_(order_.size()) {
  bool any = false;
  for (size_t k = 0; k < order_.size() && !any; ++k) any = ReadAhead(k);
  if (!any) return;
  for (unsigned r = 0; r < readers; ++r) readers_.emplace_back([this] { Reader(); });
}

SourcePrefetch::~SourcePrefetch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& reader : readers_) reader.join();
}

bool SourcePrefetch::ReadAhead(size_t k) const {
  return !order_[k]->source.empty() && order_[k]->size <= kPrefetchedSize;
}

void SourcePrefetch::Reader() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (next_ < order_.size() && !ReadAhead(next_)) ++next_;
    if (stop_ || next_ == order_.size()) return;
    // Room for it: within the budget (a lone file always fits) and not too far ahead of the writer.
    if ((waiting_ != 0 && waiting_ + order_[next_]->size > kPrefetchBudget) || next_ >= taken_ + kPrefetchAhead) {
      changed_.wait(lock);
      continue;
    }
    // A run of files at a time, told ready together: one wake of the writer per run, not per file.
    const size_t first = next_;
    uint64_t bytes = 0;
    while (next_ < order_.size() && next_ - first < kPrefetchRun && next_ < taken_ + kPrefetchAhead &&
           (!ReadAhead(next_) || bytes == 0 || waiting_ + bytes + order_[next_]->size <= kPrefetchBudget)) {
      if (ReadAhead(next_)) bytes += order_[next_]->size;
      ++next_;
    }
    const size_t end = next_;
    waiting_ += bytes;
    lock.unlock();
    std::vector<Slot> run(end - first);
    for (size_t k = first; k < end; ++k) {
      if (!ReadAhead(k)) continue;
      try {
        run[k - first].bytes = ReadStoredSource(*order_[k]);
      } catch (...) {
        run[k - first].error = std::current_exception();
      }
    }
    lock.lock();
    for (size_t k = first; k < end; ++k) {
      slots_[k].bytes = std::move(run[k - first].bytes);
      slots_[k].error = run[k - first].error;
      slots_[k].ready = true;
    }
    changed_.notify_all();
  }
}

std::optional<std::string> SourcePrefetch::Take(size_t k) {
  std::unique_lock lock(mutex_);
  taken_ = k + 1;
  changed_.notify_all();  // the window moved
  if (readers_.empty() || !ReadAhead(k)) return std::nullopt;
  changed_.wait(lock, [&] { return slots_[k].ready; });
  Slot slot = std::move(slots_[k]);
  waiting_ -= order_[k]->size;
  changed_.notify_all();
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(slot.bytes);
}

}  // namespace tlx::package
