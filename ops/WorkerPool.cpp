/*
 * Runs queued tasks on a fixed set of threads, each looping in Work; one mutex guards the queue
 * and the stop flag, and a condition variable wakes the sleepers.
 */
#include "ops/WorkerPool.h"

#include <utility>

namespace quarvel {

size_t AllCores() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The standard lets hardware_concurrency return 0 when the number is unknown.
  return cores == 0 ? 1 : cores;
}

WorkerPool::WorkerPool(size_t threads) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so a worker between testing its condition and sleeping cannot miss the
    // wake-up.
    stopping_ = true;
    tasks_.clear();
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the mutex released, so that other workers can take tasks meanwhile.
    task();
  }
}

}  // namespace quarvel
