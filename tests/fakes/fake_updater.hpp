// An updater whose check, download and install answers are set by the test, with counts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/facilities/updater.hpp"

namespace vt::fakes {

class FakeUpdaterFacility : public shell::UpdaterFacility {
 public:
  std::optional<std::string> build_error;
  // The next check's answer: an update, none, or an error text.
  std::expected<std::optional<update::UpdateDescriptor>, std::string> check_answer = std::nullopt;
  std::expected<std::vector<std::uint8_t>, std::string> download_answer = default_package();
  std::expected<void, std::string> install_answer;
  // Runs inside check() before it answers: lets a test hold a check in flight.
  std::function<void()> during_check;

  int checks = 0;
  int downloads = 0;
  std::vector<std::vector<std::uint8_t>> installed;  // the bytes of every install attempt

  std::expected<std::unique_ptr<shell::Updater>, std::string> build() override {
    if (build_error) return std::unexpected(*build_error);
    return std::make_unique<Instance>(*this);
  }

  static std::vector<std::uint8_t> default_package() { return {'p', 'k', 'g'}; }

  // Back to answering "no update", with the counts kept.
  void reset_answers() {
    build_error.reset();
    check_answer = std::nullopt;
    download_answer = default_package();
    install_answer = {};
  }

  static update::UpdateDescriptor descriptor(std::string version) {
    return {std::move(version), "", std::nullopt, "https://updates.example/pkg.deb", "sig"};
  }

 private:
  class Instance : public shell::Updater {
   public:
    explicit Instance(FakeUpdaterFacility& f) : f_(f) {}
    std::expected<std::optional<update::UpdateDescriptor>, std::string> check() override {
      ++f_.checks;
      if (f_.during_check) f_.during_check();
      return f_.check_answer;
    }
    std::expected<ByteBuffer, std::string> download(const update::UpdateDescriptor&) override {
      ++f_.downloads;
      if (!f_.download_answer) return std::unexpected(f_.download_answer.error());
      ByteBuffer b;
      if (!b.append(*f_.download_answer)) return std::unexpected(std::string("out of memory"));
      return b;
    }
    std::expected<void, std::string> install(const update::UpdateDescriptor&,
                                             std::span<const std::uint8_t> package) override {
      f_.installed.emplace_back(package.begin(), package.end());
      return f_.install_answer;
    }

   private:
    FakeUpdaterFacility& f_;
  };
};

}  // namespace vt::fakes
