// The four rivets in the corners of a brass card.

export function CardRivets() {
  return (
    <>
      <span className="rivet pointer-events-none absolute top-1.5 left-1.5" aria-hidden="true" />
      <span className="rivet pointer-events-none absolute top-1.5 right-1.5" aria-hidden="true" />
      <span className="rivet pointer-events-none absolute bottom-1.5 left-1.5" aria-hidden="true" />
      <span className="rivet pointer-events-none absolute right-1.5 bottom-1.5" aria-hidden="true" />
    </>
  );
}
