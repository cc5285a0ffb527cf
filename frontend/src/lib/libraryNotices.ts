// The texts with which the root tells the player about the stored library and the selected game.

/** The reason as the storage gives it, without a closing full stop of its own. */
const reason = (error: string) => error.replace(/\.$/, "");

export const libraryNotices = {
  notSaved: (error: string) =>
    `Could not save the game library: ${reason(error)}. Your last change will be lost when Pistonveil closes.`,
  setAside: "The stored game library could not be read and was set aside; the built-in trainers are shown.",
  dropped: (count: number) =>
    count === 1
      ? "1 entry of the stored game library could not be read and was dropped; the other trainers are shown."
      : `${count} entries of the stored game library could not be read and were dropped; the other trainers are shown.`,
  exited: (name: string) => `${name} has exited.`,
};
