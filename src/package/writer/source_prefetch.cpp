#include "package/writer/source_prefetch.h"

#include "messages/zerror.h"
#include "package/writer/distribution_writer.h"
#include "store/sfile.h"

namespace tlx::package {

std::string ReadStoredSource(const StoredFile& file) {
  store::SFile in(file.source, store::kSFileRead);
  const auto changed = [&] {
    messages::RaiseMsg("Файл " + file.source + " изменился во время сборки дистрибутива", messages::kMsgFinalText);
  };
  // One byte more than the size is asked for: a source that grew gives it.
  std::string bytes(static_cast<size_t>(file.size) + 1, '\0');
  size_t got = 0;
  while (got < file.size) {
    const uint32_t now = in.Read(bytes.data() + got, static_cast<uint32_t>(file.size - got));
    if (now == 0) changed();
    got += now;
  }
  if (in.Read(bytes.data() + got, 1) != 0) changed();
  bytes.resize(got);
  return bytes;
}

SourcePrefetch::SourcePrefetch(std::vector<const StoredFile*> order, unsigned readers)
    : order_(std::move(order)), slots_(order_.size()) {
  size_t ahead = 0;
  for (size_t k = 0; k < order_.size(); ++k) ahead += ReadAhead(k) ? 1 : 0;
  if (ahead == 0) return;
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
    const uint64_t size = order_[next_]->size;
    if ((waiting_ != 0 && waiting_ + size > kPrefetchBudget) || next_ >= taken_ + kPrefetchAhead) {
      changed_.wait(lock);
      continue;
    }
    const size_t k = next_++;
    waiting_ += size;
    lock.unlock();
    Slot slot;
    try {
      slot.bytes = ReadStoredSource(*order_[k]);
    } catch (...) {
      slot.error = std::current_exception();
    }
    lock.lock();
    slots_[k].bytes = std::move(slot.bytes);
    slots_[k].error = slot.error;
    slots_[k].ready = true;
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
