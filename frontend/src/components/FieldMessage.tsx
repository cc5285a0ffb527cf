// The line under a field that says why what was typed cannot be used.

interface Props {
  message: string | null;
}

export function FieldMessage({ message }: Props) {
  if (message === null) return null;
  return (
    <p role="alert" className="mt-1.5 basis-full text-xs font-semibold text-red-400">
      {message}
    </p>
  );
}
