// The texts with which the root tells the player about the stored library and the selected game.

/** The reason as the storage gives it, without a closing full stop of its own. */
const reason = (error: string) => error.replace(/\.$/, "");

export const libraryNotices = {
  notSaved: (error: string) =>
    `Could not save the game library: ${reason(error)}. Your last change will be lost when Pistonveil closes.`,
  trainersNotSaved: (titles: string[], error: string) =>
    `Could not save ${titles.map((title) => `"${title}"`).join(", ")} (${reason(error)}); the other trainers are saved.`,
  setAside: "The stored game library could not be read and was set aside; the built-in trainers are shown.",
  notSetAside:
    "The stored game library could not be read, and there is no room to set it aside: the built-in trainers are shown, and your next change to the library will replace the unreadable copy.",
  dropped: (count: number) =>
    count === 1
      ? "1 entry of the stored game library could not be read and was dropped; the other trainers are shown."
      : `${count} entries of the stored game library could not be read and were dropped; the other trainers are shown.`,
  droppedNotSetAside: (count: number) =>
    `${count === 1 ? "1 entry" : `${count} entries`} of the stored game library could not be read, and there is no room to set the stored copy aside: the other trainers are shown, and your next change to the library will replace the stored copy.`,
  exited: (name: string) => `${name} has exited.`,
};
