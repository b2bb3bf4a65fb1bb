/*
 * Passes numbered commands to one of two host callbacks and returns the callback's answer, or
 * kNotSent if a check fails first.
 */
#pragma once

#include <k7z/stream.h>

#include <cstdint>

namespace k7z {

// Checks a camera command and hands it to the host, which has the link to the camera.
class RemoteCommandSender {
 public:
  RemoteCommandSender(RemoteCommandCallback valueCallback, RemoteCommandCallback commandCallback, void* user)
      : valueCallback_(valueCallback), commandCallback_(commandCallback), user_(user) {}

  // The switch travels as 0 or 1.
  int32_t sendCommand422(bool on) const { return send(valueCallback_, 422, on); }
  int32_t sendCommand571(intptr_t value) const { return send(commandCallback_, 571, value); }
  int32_t sendCommand572(intptr_t value) const { return send(commandCallback_, 572, value); }
  int32_t sendCommand573(int32_t number) const { return sendNumber(573, number); }
  int32_t sendCommand574(int32_t number) const { return sendNumber(574, number); }

 private:
  static constexpr int32_t kNotSent = 1;

  // Both commandCallback_ and user_ must be set even for a command that goes through
  // valueCallback_, so a half-configured sender sends nothing.
  int32_t send(RemoteCommandCallback callback, int32_t command, intptr_t value) const {
    return callback && commandCallback_ && user_ ? callback(user_, command, value) : kNotSent;
  }

  // Numbers from 1 to 999 pass; 0 and 1000 are refused without a call to the host.
  int32_t sendNumber(int32_t command, int32_t number) const {
    return number >= 1 && number <= 999 ? send(valueCallback_, command, number) : kNotSent;
  }

  const RemoteCommandCallback valueCallback_;
  const RemoteCommandCallback commandCallback_;
  void* const user_;
};

}  // namespace k7z
